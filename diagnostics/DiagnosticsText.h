#pragma once
// The string ids of the touch figures and the lookup the text builders take, so that tests
// can give known texts in place of the archive's.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

using TextLookup = std::function<const char16_t*(int32_t id)>;

// LookupString of the active language.
TextLookup DefaultTextLookup();
// The id's text, empty when there is none.
std::u16string TextOf(const TextLookup& lookup, int32_t id);
// The id's text with its places "%1".."%9" filled by the values in order.
std::u16string PatternOf(const TextLookup& lookup, int32_t id,
                         std::initializer_list<std::u16string> values);
// Item `index` of the id's list of names ("in contact|hovering|...").
std::u16string ItemOf(const TextLookup& lookup, int32_t id, size_t index);

namespace DiagText {
inline constexpr int32_t ActiveContacts = 100;   // "Contacts: %1"
inline constexpr int32_t Peak = 101;             // "peak %1"
inline constexpr int32_t DigitizerMaximum = 102; // "digitizer maximum %1"
inline constexpr int32_t BeyondTen = 103;        // "beyond ten slots %1"
inline constexpr int32_t ContactAt = 104;        // "#%1 at %2, %3 px"
inline constexpr int32_t Rate = 105;             // "%1 Hz mean, %2 Hz worst"
inline constexpr int32_t Size = 106;             // "size %1 x %2 mm"
inline constexpr int32_t Jitter = 107;           // "jitter %1 mm"
inline constexpr int32_t Stuck = 108;            // "stuck: no input for %1 s"
inline constexpr int32_t Straightness = 109;     // "stroke straightness %1 mm over %2 mm"
inline constexpr int32_t ClosestCentres = 110;   // "closest two: %1 mm apart, centre to centre"
inline constexpr int32_t ClosestEdges = 111;     // "%1 mm edge to edge", beside the centres
inline constexpr int32_t Primary = 112;
inline constexpr int32_t Palm = 113;
inline constexpr int32_t Pen = 114;
inline constexpr int32_t BarOf = 115; // "(bar %1)"
inline constexpr int32_t Pass = 116;
inline constexpr int32_t Fail = 117;
inline constexpr int32_t NotTested = 118;
inline constexpr int32_t ScaleFrom = 119;       // "Millimetres from %1"
inline constexpr int32_t ScaleRawDpi = 120;     // "the monitor's raw DPI, %1 x %2"
inline constexpr int32_t ScaleDeviceSize = 121; // "the display's reported size, %1 x %2 mm"
inline constexpr int32_t ScaleNone = 122;       // no physical size: mm figures left out
inline constexpr int32_t ReadoutKeys = 123; // "[I] figures off   [R] report   [W] touch settings"
inline constexpr int32_t ReportTitle = 124; // "Quillfern touch report, %1"
inline constexpr int32_t Windows = 125;     // "Windows %1"
inline constexpr int32_t Display = 126;     // "Display %1 x %2 at %3 Hz"
inline constexpr int32_t Digitizer = 127;   // "Digitizer: %1; maximum touches %2"
inline constexpr int32_t InputFrom = 30;    // "Input from %1, times from %2"
inline constexpr int32_t Inputs = 31;       // "Inputs: %1, ... the most recent %2"
inline constexpr int32_t SystemSection = 32;
inline constexpr int32_t FiguresSection = 33;
inline constexpr int32_t ContactsSection = 34;
inline constexpr int32_t ReportFailed = 35;   // "The report could not be written: %1"
inline constexpr int32_t StuckCount = 36;     // "stuck contacts %1"
inline constexpr int32_t ArrivalTime = 37;    // "the arrival time (...): rates approximate, ..."
inline constexpr int32_t LinearityBar = 38;   // "<= %1 mm, <= %2 mm within %3 mm of an edge"
inline constexpr int32_t NoDigitizer = 39;    // "no touch digitizer reported"
inline constexpr int32_t ClockBreak = 7;      // "the input time broke at %1 s"
inline constexpr int32_t NotMeasured = 8;     // "%1 inputs not measured (%2 with unusable values)"
inline constexpr int32_t LiftsLost = 9;       // "lifts lost %1"
inline constexpr int32_t GestureWarning = 12; // Windows takes 3- and 4-finger touches
inline constexpr int32_t TouchSettings = 13;  // "Windows touch settings: %1 (...)"
inline constexpr int32_t Interrupted = 14;    // a contact cut off by a focus loss
inline constexpr int32_t PalmContacts = 15;   // "palm contacts %1"
inline constexpr int32_t PointerFrames = 18;  // the pointer channel's name: "pointer frames"
inline constexpr int32_t FrameCounts = 19; // "frames %1, coalesced %2, window late %3 times, ..."
inline constexpr int32_t FrameGap = 20;    // "longest frame gap %1 ms, frames %2 to %3"
inline constexpr int32_t Canceled = 21;    // "canceled by the system %1"
inline constexpr int32_t ScaleDigitizer = 22; // "the digitizer's extent, %1 x %2 mm"
// The pen's figures. Its values and buttons go by the system's names (pressure, tiltX, tiltY,
// rotation; BARREL, INVERTED, ERASER), as in the CSV.
inline constexpr int32_t PenNames = 23;       // "in contact|hovering|...": PenName below
inline constexpr int32_t PenSweep = 24;       // "pressure sweep: %1 levels, rose slowly over ..."
inline constexpr int32_t PenLiftsAtZero = 25; // "back to 0 at lift: %1 of %2"
inline constexpr int32_t PenAdvice = 26;      // press slowly from light to hard, then lift
// Shared with the accuracy check: the millimetre unit as the language writes it.
inline constexpr int32_t MillimetreUnit = 97;
} // namespace DiagText

// The items of DiagText::PenNames, in order.
enum class PenName : size_t {
    InContact,
    Hovering,
    OutOfRange,
    HoverSeen,
    NoHoverSeen,
    TipNeverInContact,
    Title,
    PressureStuck, // "stuck at %1"
};
