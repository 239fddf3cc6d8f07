/*
 * Reads what the system reports about the window's monitor, its pointer devices, the touch
 * settings and its own version, binding functions that older systems lack at run time.
 * MeasurePhysicalScale tries three sources in turn and returns the first known scale: the first
 * touch digitizer mapped to the window's monitor, then the monitor's raw DPI through shcore.dll,
 * then the device context's size in millimetres against its pixels. WindowsVersion feeds both the
 * version text and the Windows 11 test for the gesture default, and ReadDword backs the two
 * registry settings. Each reader gives empty or default values when a query is unavailable.
 */
#include "diagnostics/win32/SystemFacts.h"

#include <optional>
#include <string>

#include "diagnostics/TextPattern.h"
#include "platform/LateBound.h"
#include "platform/WideText.h"
#include "touch/win32/PointerInput.h"

namespace {

// MONITOR_DPI_TYPE's MDT_RAW_DPI: the monitor's physical density, not the scaled one.
constexpr int kRawDpi = 2;
// Windows 8 and later; the headers the program builds with leave it out.
constexpr UINT kGetContactVisualization = 0x2018;

// Windows 11 is Windows 10.0 from build 22000 on.
constexpr DWORD kFirstWindows11Build = 22000;

// RtlGetVersion is looked up by name in ntdll. The result is nothing when the module or the export
// is absent, or when the call returns a status other than zero.
std::optional<OSVERSIONINFOW> WindowsVersion() {
    // GetVersionEx lies to programs without a manifest entry for the newest system.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) {
        return std::nullopt;
    }
    using Function = LONG(WINAPI*)(OSVERSIONINFOW*);
    const auto function =
        reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    // The size field must hold the structure's size before the call.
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
    // RRF_RT_REG_DWORD limits the read to DWORD values, so a value of another type fails here. The
    // size check also rejects a read that did not fill exactly four bytes.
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
    // MONITOR_DEFAULTTOPRIMARY gives the primary monitor for a window that is on none. If even
    // that query fails, the primary screen's size from the origin is returned.
    const HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
    if (monitor && GetMonitorInfoW(monitor, &info)) {
        return info.rcMonitor;
    }
    return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

namespace {

// The first touch digitizer mapped to the window's monitor that reports its extent.
PhysicalScale DigitizerScale(HWND window) {
    // The device list and the monitor are read on every call. With either one missing, the scale
    // stays default-constructed, which is unknown.
    const std::optional<std::vector<POINTER_DEVICE_INFO>> devices = ReadPointerDevices();
    const HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
    if (!devices || !monitor) {
        return {};
    }
    for (const POINTER_DEVICE_INFO& device : *devices) {
        // Pens and touch pads are skipped, and so are digitizers mapped to another monitor.
        if (device.pointerDeviceType != POINTER_DEVICE_TYPE_TOUCH || device.monitor != monitor) {
            continue;
        }
        if (const std::optional<PointerDeviceRects> rects = ReadPointerDeviceRects(device.device)) {
            // The digitizer's extent in HIMETRIC, which is hundredths of a millimetre, is set
            // against the display pixels it covers. A device whose figures give no known scale
            // yields to the next one.
            const PhysicalScale scale =
                ScaleFromDigitizer(rects->himetric.right - rects->himetric.left,
                                   rects->himetric.bottom - rects->himetric.top,
                                   rects->display.right - rects->display.left,
                                   rects->display.bottom - rects->display.top);
            if (scale.Known()) {
                return scale;
            }
        }
    }
    return {};
}

std::u16string DeviceTypeName(POINTER_DEVICE_TYPE type) {
    // The array is indexed by the enum value minus one, so 1 gives the first name and 4 the last.
    // Any other value gets the prefix followed by FormatInteger's text for the number.
    static constexpr const char16_t* kNames[] = {
        u"POINTER_DEVICE_TYPE_INTEGRATED_PEN", u"POINTER_DEVICE_TYPE_EXTERNAL_PEN",
        u"POINTER_DEVICE_TYPE_TOUCH", u"POINTER_DEVICE_TYPE_TOUCH_PAD"};
    const auto value = static_cast<DWORD>(type);
    if (value >= 1 && value <= 4) {
        return kNames[value - 1];
    }
    return u"POINTER_DEVICE_TYPE " + FormatInteger(value);
}

} // namespace

// Gives nothing when the device list can't be read. Otherwise there is one entry per device in the
// system's order, with display and extent left at their defaults when the monitor or the
// rectangles can't be read.
std::optional<std::vector<PointerDeviceFacts>> ReadPointerDeviceFacts() {
    const std::optional<std::vector<POINTER_DEVICE_INFO>> devices = ReadPointerDevices();
    if (!devices) {
        return std::nullopt;
    }
    std::vector<PointerDeviceFacts> list;
    for (const POINTER_DEVICE_INFO& device : *devices) {
        PointerDeviceFacts facts;
        facts.type = DeviceTypeName(device.pointerDeviceType);
        // The product string need not end within its array.
        const wchar_t* product = device.productString;
        size_t length = 0;
        // Bounded by POINTER_DEVICE_PRODUCT_STRING_MAX, so a full array with no terminator is cut
        // at its end rather than read past.
        while (length < POINTER_DEVICE_PRODUCT_STRING_MAX && product[length]) {
            ++length;
        }
        facts.product = ToUtf16(std::wstring(product, length));
        facts.maxContacts = device.maxActiveContacts;
        MONITORINFOEXW monitor{};
        monitor.cbSize = sizeof(monitor);
        if (device.monitor && GetMonitorInfoW(device.monitor, &monitor)) {
            facts.display = ToUtf16(monitor.szDevice);
        }
        if (const std::optional<PointerDeviceRects> rects = ReadPointerDeviceRects(device.device)) {
            facts.displayLeft = rects->display.left;
            facts.displayTop = rects->display.top;
            facts.displayWidth = rects->display.right - rects->display.left;
            facts.displayHeight = rects->display.bottom - rects->display.top;
            // HIMETRIC counts hundredths of a millimetre, so an extent of 29400 becomes 294.0 mm.
            facts.extentWidthMm = (rects->himetric.right - rects->himetric.left) / 100.0;
            facts.extentHeightMm = (rects->himetric.bottom - rects->himetric.top) / 100.0;
        }
        list.push_back(std::move(facts));
    }
    return list;
}

PhysicalScale MeasurePhysicalScale(HWND window) {
    // Sources are tried in order and the first known scale wins.
    if (const PhysicalScale digitizer = DigitizerScale(window); digitizer.Known()) {
        return digitizer;
    }
    // shcore.dll exists from Windows 8.1 on; looked up here so the program starts without it.
    if (const HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
        using Function = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
        // The device-context measure follows when the export, the monitor or the call fails, or
        // when the DPI gives no known scale.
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
    // The last resort sets HORZSIZE and VERTSIZE in millimetres against HORZRES and VERTRES in
    // pixels. The scale is unknown when even a device context can't be had.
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
    // Each registry setting stays empty when its value is missing or of another type.
    settings.touchGestures =
        ReadDword(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"TouchGestureSetting");
    settings.allowEdgeSwipe = ReadDword(
        HKEY_LOCAL_MACHINE, L"SOFTWARE\\Policies\\Microsoft\\Windows\\EdgeUI", L"AllowEdgeSwipe");
    const std::optional<OSVERSIONINFOW> version = WindowsVersion();
    // Windows 11 means major version 10 with build 22000 or later, or any major version above 10.
    // With no version read, this flag is false.
    settings.gesturesOnWithoutValue =
        version &&
        (version->dwMajorVersion > 10 ||
         (version->dwMajorVersion == 10 && version->dwBuildNumber >= kFirstWindows11Build));
    ULONG visualization = 0;
    // The visualization is left at its default when the query fails.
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
    // 48 wide characters hold three unsigned 32-bit numbers of up to ten digits each, two dots and
    // the terminator.
    wchar_t text[48];
    wsprintfW(text, L"%lu.%lu.%lu", info->dwMajorVersion, info->dwMinorVersion,
              info->dwBuildNumber);
    return text;
}
