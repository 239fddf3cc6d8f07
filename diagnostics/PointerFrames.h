#pragma once
// The bookkeeping of the pointer channel's frames. A digitizer scan is one frame: its contacts
// share the frame's id, and the window gets one pointer message per contact, each of which can
// read the whole frame and every frame coalesced into it (the history). So every frame reaches
// the window once per contact, and a late window gets several frames in one message: each is
// measured once, in order, and the window's lateness is counted.
//
// Also the portable pieces of turning a pointer contact into a TouchSample: its flags, its time
// and its sub-pixel position.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "diagnostics/TouchSample.h"

struct FrameCounts {
    int64_t messages = 0;     // pointer messages that brought frames
    int64_t frames = 0;       // distinct frames measured
    int64_t coalesced = 0;    // frames that reached the window only in a later frame's message
    int64_t lateMessages = 0; // messages that brought more than one new frame: the window was late
};

class PointerFrameLedger {
  public:
    // Devices whose latest frame is kept; beyond that the one seen longest ago is forgotten.
    static constexpr size_t kMaxDevices = 16;

    // The frames of one message follow, oldest first, all of one device.
    void BeginMessage(uint64_t device);
    // True when the frame is new: after the newest frame of its device (ids wrap around).
    bool TakeFrame(uint32_t frameId);
    void EndMessage();
    const FrameCounts& Counts() const { return counts_; }

  private:
    struct Device {
        uint64_t device;
        uint32_t newest;
        uint64_t used; // message serial of its last use
    };
    std::vector<Device> devices_;
    Device* current_ = nullptr;
    bool newDevice_ = false;
    int64_t newInMessage_ = 0;
    uint64_t serial_ = 0;
    FrameCounts counts_;
};

// Which channel feeds the figures, and what the pointer channel counted.
struct ChannelFacts {
    InputChannel channel = InputChannel::WmTouch;
    FrameCounts frames;
    int64_t penContacts = 0; // a pen's touch-downs
};

// TouchFlag bits of a pointer input. A touch contact the digitizer is not confident of is a
// palm, but only on a device that has said it was confident of others: one that never reports
// confidence must not turn every finger into a palm.
uint32_t TouchFlagsOfPointer(uint32_t pointerFlags, bool pen, bool deviceReportsConfidence);

// QueryPerformanceCounter units in microseconds, without overflow for any count.
int64_t PerformanceCountUs(uint64_t count, int64_t frequency);
// How coarse times in whole microseconds from a counter of this frequency are: 0 (exact) from
// 1 MHz up, else the counter's tick rounded up.
int64_t PerformanceCountResolutionUs(int64_t frequency);

// A position in HIMETRIC on the digitizer mapped to screen pixels by the device's extent and the
// display rectangle it maps to, when that agrees with the whole-pixel position the system gave
// (within 2 pixels, so a display turned against the digitizer falls back); else the pixel
// position. Rectangles are left, top, right, bottom.
struct IntRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};
struct PixelPoint {
    double x = 0;
    double y = 0;
};
PixelPoint SubPixelPosition(int32_t himetricX, int32_t himetricY, int32_t pixelX, int32_t pixelY,
                            const std::optional<IntRect>& deviceHimetric,
                            const std::optional<IntRect>& display);
