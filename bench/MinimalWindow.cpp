// The yardstick of the start-up benchmark: a bare Win32 program that shows the same window as
// Quillfern.exe up to its first one and does nothing else. Its window is made the same way,
// with the same manifest, and turned full screen the same way while it is created; then the
// same box says no touch screen was recognised, as under Wine, where touch registration always
// fails.
#include <windows.h>

namespace {

LRESULT CALLBACK MinimalWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CREATE) {
        constexpr LONG kFrameStyleBits = WS_CAPTION | WS_THICKFRAME;
        SetMenu(window, nullptr);
        SetWindowLongW(window, GWL_STYLE, GetWindowLongW(window, GWL_STYLE) & ~kFrameStyleBits);
        const int cx = GetSystemMetrics(SM_CXSCREEN);
        const int cy = GetSystemMetrics(SM_CYSCREEN);
        const int bx = GetSystemMetrics(SM_CXBORDER);
        const int by = GetSystemMetrics(SM_CYBORDER);
        SetWindowPos(window, HWND_TOP, -bx, -by, cx + 2 * bx, cy + 2 * by, 0);
        SetForegroundWindow(window);
        SetWindowPos(window, HWND_NOTOPMOST, -bx, -by, cx + 2 * bx, cy + 2 * by, 0);
        MessageBoxW(nullptr,
                    L"\n\n1. No touch screen was recognized \n\n2. Check on the PC whether the USB "
                    L"cable is connected\n\n3. And whether the touch screen driver is installed "
                    L"correctly \n\n",
                    L"Error ", MB_OK);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = MinimalWindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"MinimalWindow";
    RegisterClassExW(&windowClass);
    const HWND window =
        CreateWindowExW(0, L"MinimalWindow", L"Minimal", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                        CW_USEDEFAULT, 0, nullptr, nullptr, instance, nullptr);
    if (!window) {
        return 0;
    }
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
