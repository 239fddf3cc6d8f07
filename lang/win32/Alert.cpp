/*
 * Shows the single modal error box, captioned "Alert", over the active window.
 */
#include "lang/win32/Alert.h"

#include <windows.h>

void ShowAlert(std::wstring text) {
    MessageBoxW(GetActiveWindow(), text.c_str(), L"Alert", MB_OK);
}
