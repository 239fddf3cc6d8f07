/*
 * Hands requests to the system shell: explorer.exe with a fixed shell target widened from the ANSI
 * code page, the touch settings page by its URI, and the maker's page. Only the maker-page call
 * posts the quit message afterwards.
 */
#include "maint/win32/ShellShortcuts.h"

#include <shellapi.h>

#include "maint/MakerAddress.h"
#include "platform/LateBound.h"
#include "platform/WideText.h"

namespace {

constexpr char kCalibrationTarget[] = "shell:::{80F3F1D5-FECA-45F3-BC32-752C152E456E}";

std::wstring WidenAnsi(const char* text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    // The count includes the terminator, so 1 means an empty text and 0 a failed conversion; both
    // give an empty string.
    if (length <= 1) {
        return std::wstring();
    }
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    // Drops the terminator: "ab" counts 3 and keeps 2.
    wide.resize(static_cast<size_t>(length) - 1);
    return wide;
}

} // namespace

BOOL OpenExplorerWith(const std::wstring& parameters) {
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = 0;
    info.hwnd = nullptr;
    info.lpVerb = nullptr;
    info.lpFile = L"explorer.exe";
    info.lpParameters = parameters.c_str();
    info.lpDirectory = nullptr;
    info.nShow = SW_SHOWNORMAL;
    info.lpClass = nullptr;
    return late::ShellExecuteExW(&info);
}

void OpenTouchCalibration() {
    OpenExplorerWith(WidenAnsi(kCalibrationTarget));
}

void OpenTouchSettings() {
    late::ShellExecuteW(nullptr, L"open", L"ms-settings:devices-touch", nullptr, nullptr,
                        SW_SHOWNORMAL);
}

void OpenMakerPage() {
    late::ShellExecuteW(nullptr, L"open", AsWide(MakerPageAddress()), nullptr, nullptr, SW_SHOW);
    PostQuitMessage(0);
}
