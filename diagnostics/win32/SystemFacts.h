#pragma once
// What the system reports about the screen, the digitizer and itself, bound at run time where
// older systems lack the function.

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "diagnostics/PhysicalScale.h"
#include "diagnostics/SessionReport.h"
#include "diagnostics/SystemTouchSettings.h"

// The extent of a touch digitizer on the window's monitor against the display it maps to
// (GetPointerDevices, GetPointerDeviceRects), else the monitor's raw DPI (GetDpiForMonitor,
// MDT_RAW_DPI), else the device context's HORZSIZE and VERTSIZE against its pixels; unknown
// when none gives a size.
PhysicalScale MeasurePhysicalScale(HWND window);
// The system's pointer devices with the display each maps to and its extent; nothing where the
// system has no such list (before Windows 8).
std::optional<std::vector<PointerDeviceFacts>> ReadPointerDeviceFacts();
// The monitor the window is on, in virtual-screen pixels.
RECT WindowMonitorRect(HWND window);
// "10.0.19045" from RtlGetVersion; empty when it can't be had.
std::wstring WindowsVersionText();
// The three- and four-finger gesture setting (HKCU\Control Panel\Desktop, TouchGestureSetting),
// the edge-swipe policy (HKLM\SOFTWARE\Policies\Microsoft\Windows\EdgeUI, AllowEdgeSwipe) and
// the system's contact visualization (SPI_GETCONTACTVISUALIZATION), as they are now; on
// Windows 11 a missing gesture setting counts as on, the system's default.
SystemTouchSettings ReadSystemTouchSettings();
