#pragma once
// The window procedure of a window that shows the touch picture with the touch figures as the
// main window does, and nothing else: for test programs and benchmarks that time or check that
// alone. WM_TOUCH goes to the figures and the contact table, WM_PAINT paints the touch frame.
#include <windows.h>

#include "diagnostics/win32/TouchDiagnostics.h"
#include "touch/win32/TouchPaint.h"

namespace touchframe {

inline LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        return PaintContacts(window);
    case WM_ERASEBKGND:
        return 1;
    case WM_TOUCH:
        return HandleTouchMessage(window, wParam, lParam, DiagnosticsFeedTouchInputs);
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

} // namespace touchframe
