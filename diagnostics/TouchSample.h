#pragma once
// One touch or pen input as the diagnostics see it: plain data, filled by the Win32 layer from a
// TOUCHINPUT, or from a contact of a pointer frame, before the ten-slot table decides whether
// it tracks the contact.

#include <cstdint>

// The system's TOUCHEVENTF_* bits, repeated here so the portable code needs no platform header.
// Pointer inputs are given the same bits, and Canceled besides.
namespace TouchFlag {
inline constexpr uint32_t Move = 0x0001;
inline constexpr uint32_t Down = 0x0002;
inline constexpr uint32_t Up = 0x0004;
inline constexpr uint32_t InRange = 0x0008;
inline constexpr uint32_t Primary = 0x0010;
inline constexpr uint32_t NoCoalesce = 0x0020;
inline constexpr uint32_t Pen = 0x0040;
inline constexpr uint32_t Palm = 0x0080;
// No TOUCHEVENTF bit: the system canceled the contact (POINTER_FLAG_CANCELED, or the window lost
// its capture). WM_TOUCH has no cancel: such a contact just stops.
inline constexpr uint32_t Canceled = 0x00010000;
} // namespace TouchFlag

// The system's POINTER_FLAG_* bits, kept as they came in TouchSample::pointerFlags.
namespace PointerFlag {
inline constexpr uint32_t New = 0x00000001;
inline constexpr uint32_t InRange = 0x00000002;
inline constexpr uint32_t InContact = 0x00000004;
inline constexpr uint32_t FirstButton = 0x00000010;
inline constexpr uint32_t SecondButton = 0x00000020;
inline constexpr uint32_t Primary = 0x00002000;
inline constexpr uint32_t Confidence = 0x00004000;
inline constexpr uint32_t Canceled = 0x00008000;
inline constexpr uint32_t Down = 0x00010000;
inline constexpr uint32_t Update = 0x00020000;
inline constexpr uint32_t Up = 0x00040000;
inline constexpr uint32_t CaptureChanged = 0x00200000;
} // namespace PointerFlag

// PEN_FLAG_* bits.
namespace PenFlag {
inline constexpr uint32_t Barrel = 0x1;
inline constexpr uint32_t Inverted = 0x2;
inline constexpr uint32_t Eraser = 0x4;
} // namespace PenFlag

// Which of a pointer input's optional values the device reported (TouchSample::reported).
namespace SampleValue {
inline constexpr uint32_t Pressure = 0x01;
inline constexpr uint32_t Orientation = 0x02; // touch
inline constexpr uint32_t Rotation = 0x04;    // pen
inline constexpr uint32_t TiltX = 0x08;
inline constexpr uint32_t TiltY = 0x10;
inline constexpr uint32_t Predicted = 0x20; // predictedX and predictedY
} // namespace SampleValue

// Where the inputs come from: WM_TOUCH, or the digitizer's frames through the pointer messages
// (Windows 8 and later), which WM_TOUCH is made from.
enum class InputChannel : uint8_t { WmTouch, PointerFrames };

struct TouchSample {
    int64_t timeUs = 0; // monotonic within the session
    // How coarse timeUs is: two reports this far apart may read as one time, and a gap may read
    // this much longer or shorter than it was. 0: exact.
    int64_t timeResolutionUs = 0;
    uint32_t id = 0;    // the system's contact id
    uint32_t flags = 0; // TouchFlag bits
    // Positions keep the hundredths of a pixel the system reports.
    double screenX = 0; // pixels from the screen's top-left corner
    double screenY = 0;
    double clientX = 0; // pixels from the window's client-area origin
    double clientY = 0;
    double widthPx = 0; // contact size; 0 when the digitizer reports none
    double heightPx = 0;

    // What the pointer channel adds.
    InputChannel channel = InputChannel::WmTouch;
    bool pen = false;         // a pen's input: never one of the touch figures
    bool arrivalTime = false; // timeUs went on from the arrival time, not the input's own
    bool framed = false;      // from a digitizer frame: frameId holds its id
    uint32_t frameId = 0;
    uint32_t pointerFlags = 0; // PointerFlag bits as the system gave them
    // The position the system handed on, predicted ahead of the finger; screenX/Y are the
    // digitizer's own (raw). Screen pixels, where SampleValue::Predicted is reported.
    double predictedX = 0;
    double predictedY = 0;
    uint32_t reported = 0;    // SampleValue bits
    uint32_t pressure = 0;    // 0 to 1024
    uint32_t orientation = 0; // a touch contact's, degrees 0 to 359
    uint32_t rotation = 0;    // a pen's, degrees 0 to 359
    int32_t tiltX = 0;        // a pen's, degrees -90 to +90
    int32_t tiltY = 0;
    uint32_t penFlags = 0; // PenFlag bits

    // Of a pointer input: a pen hovers in range without contact.
    bool InContact() const { return (pointerFlags & PointerFlag::InContact) != 0; }
    bool InRange() const { return (pointerFlags & PointerFlag::InRange) != 0; }
};

// Positions beyond this many pixels from the screen's corner, and contact sizes beyond it, are
// no screen's: the system reports at most 21 million (hundredths in a LONG), a screen a few
// ten thousand.
inline constexpr double kMaxSamplePx = 1e6;

// Whether the measures can take the sample: finite positions and sizes within kMaxSamplePx,
// sizes not negative, a resolution not negative. Others are counted as bad inputs and left out.
bool SampleUsable(const TouchSample& sample);
