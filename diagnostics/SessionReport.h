#pragma once
// The session report's text, from plain facts and the session's figures. Its sections are
// open: later checks hand in sections of their own, which follow the built-in ones.

#include <optional>
#include <string>
#include <vector>

#include "diagnostics/DiagnosticsText.h"
#include "diagnostics/PenFigures.h"
#include "diagnostics/PhysicalScale.h"
#include "diagnostics/PointerFrames.h"
#include "diagnostics/SampleClock.h"
#include "diagnostics/SystemTouchSettings.h"
#include "diagnostics/TouchStatistics.h"
#include "diagnostics/Verdicts.h"

// A pointer device as the system lists it (GetPointerDevices).
struct PointerDeviceFacts {
    std::u16string type;    // POINTER_DEVICE_TYPE_* by name
    std::u16string product; // the device's product string
    int maxContacts = 0;
    std::u16string display; // the monitor it maps to, "\\.\DISPLAY1"; empty when unknown
    int displayLeft = 0;    // the display rectangle it maps to, in pixels
    int displayTop = 0;
    int displayWidth = 0;
    int displayHeight = 0;
    double extentWidthMm = 0; // its own extent; 0 when it reports none
    double extentHeightMm = 0;
};

// What the system said about itself, gathered by the Win32 layer.
struct SystemFacts {
    std::u16string program;        // name and version
    std::u16string windowsVersion; // "10.0.19045"; empty when unknown
    int displayWidth = 0;
    int displayHeight = 0;
    int refreshHz = 0; // 0: unknown
    PhysicalScale scale;
    uint32_t digitizerFlags = 0; // SM_DIGITIZER
    int maxTouches = 0;          // SM_MAXIMUMTOUCHES
    ClockFacts clock;
    uint64_t inputsSeen = 0;
    uint64_t inputsKept = 0;
    SystemTouchSettings touchSettings;
    ChannelFacts input;
    // Nothing where the system has no pointer devices to list (before Windows 8).
    std::optional<std::vector<PointerDeviceFacts>> pointerDevices;
    // A pen's contacts, kept apart from the touch figures: listed after the fingers.
    std::vector<ContactFigures> penContacts;
};

struct ReportSection {
    std::u16string title;
    std::vector<std::u16string> lines;
    std::optional<Verdict> verdict; // shown after the title when given
};

// The report as text with "\r\n" line ends. when: the date and time it was made.
std::u16string BuildSessionReport(const std::u16string& when, const SystemFacts& facts,
                                  const TouchStatistics& statistics,
                                  const std::vector<ReportSection>& extraSections = {},
                                  const TextLookup& lookup = DefaultTextLookup());

// The pen's section: the ranges it reported, its buttons seen, and each figure with its bar and
// verdict, NOT TESTED where the session never produced it.
ReportSection PenReportSection(const PenFigures& pens,
                               const TextLookup& lookup = DefaultTextLookup());

// UTF-8 with a byte-order mark, so that Notepad opens it as UTF-8.
std::string ToUtf8File(const std::u16string& text);
