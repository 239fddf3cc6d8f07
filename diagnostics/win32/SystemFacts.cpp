#include "diagnostics/win32/SystemFacts.h"

#include <optional>
#include <string>

#include "platform/LateBound.h"

namespace {

// MONITOR_DPI_TYPE's MDT_RAW_DPI: the monitor's physical density, not the scaled one.
constexpr int kRawDpi = 2;
// Windows 8 and later; the headers the program builds with leave it out.
constexpr UINT kGetContactVisualization = 0x2018;

// Windows 11 is Windows 10.0 from build 22000 on.
constexpr DWORD kFirstWindows11Build = 22000;

std::optional<OSVERSIONINFOW> WindowsVersion() {
    // GetVersionEx lies to programs without a manifest entry for the newest system.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) {
        return std::nullopt;
    }
    using Function = LONG(WINAPI*)(OSVERSIONINFOW*);
    const auto function =
        reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    if (!function || function(&info) != 0) {
        return std::nullopt;
    }
    return info;
}

// A DWORD value; nothing when the key or the value is missing or of another type.
std::optional<uint32_t> ReadDword(HKEY root, const wchar_t* path, const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof(value);
    if (late::RegGetValueW(root, path, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
            ERROR_SUCCESS ||
        size != sizeof(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

RECT WindowMonitorRect(HWND window) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    const HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
    if (monitor && GetMonitorInfoW(monitor, &info)) {
        return info.rcMonitor;
    }
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

PhysicalScale MeasurePhysicalScale(HWND window) {
    // shcore.dll exists from Windows 8.1 on; looked up here so the program starts without it.
    if (const HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
        using Function = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
        const auto function = reinterpret_cast<Function>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
        UINT dpiX = 0;
        UINT dpiY = 0;
        const HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
        if (function && monitor && SUCCEEDED(function(monitor, kRawDpi, &dpiX, &dpiY))) {
            const PhysicalScale scale = ScaleFromDpi(dpiX, dpiY);
            if (scale.Known()) {
                return scale;
            }
        }
    }
    const HDC dc = GetDC(window);
    if (!dc) {
        return {};
    }
    const PhysicalScale scale =
        ScaleFromSize(GetDeviceCaps(dc, HORZSIZE), GetDeviceCaps(dc, VERTSIZE),
                      GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
    ReleaseDC(window, dc);
    return scale;
}

SystemTouchSettings ReadSystemTouchSettings() {
    SystemTouchSettings settings;
    settings.touchGestures =
        ReadDword(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"TouchGestureSetting");
    settings.allowEdgeSwipe = ReadDword(
        HKEY_LOCAL_MACHINE, L"SOFTWARE\\Policies\\Microsoft\\Windows\\EdgeUI", L"AllowEdgeSwipe");
    const std::optional<OSVERSIONINFOW> version = WindowsVersion();
    settings.gesturesOnWithoutValue =
        version &&
        (version->dwMajorVersion > 10 ||
         (version->dwMajorVersion == 10 && version->dwBuildNumber >= kFirstWindows11Build));
    ULONG visualization = 0;
    if (SystemParametersInfoW(kGetContactVisualization, 0, &visualization, 0)) {
        settings.contactVisualization = visualization;
    }
    return settings;
}

std::wstring WindowsVersionText() {
    const std::optional<OSVERSIONINFOW> info = WindowsVersion();
    if (!info) {
        return {};
    }
    wchar_t text[48];
    wsprintfW(text, L"%lu.%lu.%lu", info->dwMajorVersion, info->dwMinorVersion,
              info->dwBuildNumber);
    return text;
}
