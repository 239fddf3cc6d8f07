#pragma once
// What Windows does with touches around the window that the program cannot turn off itself, as
// the Win32 layer reads it, and how it bears on the verdicts. With Windows 11's three- and
// four-finger gestures on, the system takes every touch of three or more fingers, so a peak
// below five says nothing about the screen.

#include <cstdint>
#include <optional>
#include <string>

#include "diagnostics/DiagnosticsText.h"
#include "diagnostics/Verdicts.h"

struct SystemTouchSettings {
    // Each is nothing when the system has no such value.
    std::optional<uint32_t> touchGestures;        // TouchGestureSetting: 1 = on
    std::optional<uint32_t> allowEdgeSwipe;       // AllowEdgeSwipe policy: 0 = edge swipes off
    std::optional<uint32_t> contactVisualization; // SPI_GETCONTACTVISUALIZATION: 0 = off
    // Windows 11 has the gestures on until the user turns them off, and a system that was never
    // told otherwise need not hold the value at all.
    bool gesturesOnWithoutValue = false;

    bool operator==(const SystemTouchSettings&) const = default;
};

// The system takes touches of three and four fingers away from the window.
bool GesturesTakeFingers(const SystemTouchSettings& settings);

// The readout warns once this many contacts are down while the gestures are on.
inline constexpr int kGestureWarningContacts = 3;
bool GestureWarningDue(int contactsDown, const SystemTouchSettings& settings);

// The peak of contacts against its bar; below it with the gestures on it was never tested.
Verdict JudgePeakContacts(int64_t peak, const SystemTouchSettings& settings);

// The report's line naming the three settings with their values ("-" where there is none).
std::u16string SystemTouchSettingsText(const TextLookup& lookup,
                                       const SystemTouchSettings& settings);
