/*
 * Keeps, per device, the newest pointer frame id so that a frame repeated across several messages
 * is measured once, and converts pointer input's flags, counter times and HIMETRIC positions. Each
 * message is one BeginMessage, then TakeFrame for its frames oldest first, then EndMessage, and
 * the counts grow across messages. current_ points into devices_ and is set anew by every
 * BeginMessage.
 */
#include "diagnostics/PointerFrames.h"

#include <algorithm>
#include <cmath>

void PointerFrameLedger::BeginMessage(uint64_t device) {
    // The serial stamps each device's last use, so the least recently used device is the one
    // evicted.
    ++serial_;
    newInMessage_ = 0;
    const auto found = std::find_if(devices_.begin(), devices_.end(),
                                    [device](const Device& d) { return d.device == device; });
    if (found != devices_.end()) {
        current_ = &*found;
        current_->used = serial_;
        newDevice_ = false;
        return;
    }
    // Eviction happens before push_back, and current_ is taken only afterwards.
    if (devices_.size() >= kMaxDevices) {
        devices_.erase(
            std::min_element(devices_.begin(), devices_.end(),
                             [](const Device& a, const Device& b) { return a.used < b.used; }));
    }
    // newest starts at 0 only as a filler: newDevice_ makes the first frame count whatever its id.
    devices_.push_back({device, 0, serial_});
    current_ = &devices_.back();
    newDevice_ = true;
}

bool PointerFrameLedger::TakeFrame(uint32_t frameId) {
    if (!current_) {
        return false;
    }
    // Signed: ids wrap around, and a frame behind the newest was measured with it.
    if (!newDevice_ && static_cast<int32_t>(frameId - current_->newest) <= 0) {
        return false;
    }
    newDevice_ = false;
    current_->newest = frameId;
    ++newInMessage_;
    ++counts_.frames;
    return true;
}

void PointerFrameLedger::EndMessage() {
    if (newInMessage_ > 0) {
        ++counts_.messages;
    }
    // A message with 3 new frames adds 1 message, 1 late message and 2 coalesced frames.
    if (newInMessage_ > 1) {
        ++counts_.lateMessages;
        counts_.coalesced += newInMessage_ - 1;
    }
    // TakeFrame returns false until the next BeginMessage.
    current_ = nullptr;
    newInMessage_ = 0;
}

uint32_t TouchFlagsOfPointer(uint32_t pointerFlags, bool pen, bool deviceReportsConfidence) {
    static constexpr struct {
        uint32_t pointer;
        uint32_t touch;
    } kSame[] = {
        {PointerFlag::Down, TouchFlag::Down},       {PointerFlag::Up, TouchFlag::Up},
        {PointerFlag::Update, TouchFlag::Move},     {PointerFlag::InRange, TouchFlag::InRange},
        {PointerFlag::Primary, TouchFlag::Primary}, {PointerFlag::Canceled, TouchFlag::Canceled}};
    uint32_t flags = 0;
    for (const auto& same : kSame) {
        if (pointerFlags & same.pointer) {
            flags |= same.touch;
        }
    }
    if (pen) {
        flags |= TouchFlag::Pen;
    } else if (deviceReportsConfidence && !(pointerFlags & PointerFlag::Confidence)) {
        flags |= TouchFlag::Palm;
    }
    return flags;
}

int64_t PerformanceCountUs(uint64_t count, int64_t frequency) {
    if (frequency <= 0) {
        return 0;
    }
    const auto f = static_cast<uint64_t>(frequency);
    // Splitting avoids overflow in count × 10^6. A count of 25,000,000 at 10 MHz gives 2 ×
    // 1,000,000 plus 5,000,000 × 10^6 / 10^7, for 2,500,000 µs.
    const uint64_t whole = count / f;
    const uint64_t rest = count % f;
    // rest < f, and a counter's frequency is far below 2^64 / 10^6.
    return static_cast<int64_t>(whole * 1000000 + rest * 1000000 / f);
}

int64_t PerformanceCountResolutionUs(int64_t frequency) {
    if (frequency <= 0 || frequency >= 1000000) {
        return 0;
    }
    // Rounds up: a 32,768 Hz counter ticks every 30.5 µs, so this gives 31.
    return (1000000 + frequency - 1) / frequency;
}

namespace {

bool Spans(const IntRect& r) {
    return r.right > r.left && r.bottom > r.top;
}

} // namespace

PixelPoint SubPixelPosition(int32_t himetricX, int32_t himetricY, int32_t pixelX, int32_t pixelY,
                            const std::optional<IntRect>& deviceHimetric,
                            const std::optional<IntRect>& display) {
    const PixelPoint pixel{static_cast<double>(pixelX), static_cast<double>(pixelY)};
    // A missing or empty rectangle keeps the system's pixel, which also avoids dividing by zero.
    if (!deviceHimetric || !display || !Spans(*deviceHimetric) || !Spans(*display)) {
        return pixel;
    }
    const IntRect& d = *deviceHimetric;
    const IntRect& s = *display;
    // Linear map. With an extent of 0–10000 and a display of 0–1000 px, himetric 5005 gives 500.5.
    const PixelPoint mapped{s.left + (static_cast<double>(himetricX) - d.left) *
                                         (s.right - s.left) / (d.right - d.left),
                            s.top + (static_cast<double>(himetricY) - d.top) * (s.bottom - s.top) /
                                        (d.bottom - d.top)};
    constexpr double kAgreementPx = 2;
    // Also falls back on NaN, since the test is written negated.
    if (!(std::fabs(mapped.x - pixel.x) <= kAgreementPx) ||
        !(std::fabs(mapped.y - pixel.y) <= kAgreementPx)) {
        return pixel;
    }
    return mapped;
}
