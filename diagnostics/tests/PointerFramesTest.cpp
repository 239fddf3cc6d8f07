#include "diagnostics/PointerFrames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "diagnostics/PhysicalScale.h"
#include "diagnostics/tests/DiagnosticsTestSupport.h"

namespace {

using diagtest::Sample;

// The new frames of one message, in the order given.
std::vector<uint32_t> Take(PointerFrameLedger& ledger, uint64_t device,
                           const std::vector<uint32_t>& history) {
    std::vector<uint32_t> taken;
    ledger.BeginMessage(device);
    for (uint32_t frame : history) {
        if (ledger.TakeFrame(frame)) {
            taken.push_back(frame);
        }
    }
    ledger.EndMessage();
    return taken;
}

using Frames = std::vector<uint32_t>;

// Three fingers: each frame reaches the window once per finger. A late window reads four frames
// in each finger's message; they count once, three of them coalesced, one late message.
TEST(PointerFrameLedger, EachFrameOnceHoweverManyMessagesBringIt) {
    PointerFrameLedger ledger;
    EXPECT_EQ(Take(ledger, 1, {100}), Frames({100}));
    EXPECT_EQ(Take(ledger, 1, {100}), Frames());
    EXPECT_EQ(Take(ledger, 1, {100}), Frames());
    EXPECT_EQ(Take(ledger, 1, {101, 102, 103, 104}), Frames({101, 102, 103, 104}));
    EXPECT_EQ(Take(ledger, 1, {101, 102, 103, 104}), Frames());
    // One finger's message may reach back further than the others': those frames were read.
    EXPECT_EQ(Take(ledger, 1, {99, 100, 103, 104, 105}), Frames({105}));
    const FrameCounts& counts = ledger.Counts();
    EXPECT_EQ(counts.frames, 6);
    EXPECT_EQ(counts.messages, 3);
    EXPECT_EQ(counts.coalesced, 3);
    EXPECT_EQ(counts.lateMessages, 1);
}

// A pen and a touch digitizer count their frames apart; ids wrap around; a device not seen for
// long is forgotten, and its next frame is new again.
TEST(PointerFrameLedger, DevicesApartAndIdsThatWrap) {
    PointerFrameLedger ledger;
    EXPECT_EQ(Take(ledger, 1, {0xFFFFFFFEu, 0xFFFFFFFFu, 0, 1}),
              Frames({0xFFFFFFFEu, 0xFFFFFFFFu, 0, 1}));
    EXPECT_EQ(Take(ledger, 1, {0xFFFFFFFFu, 1}), Frames());
    EXPECT_EQ(Take(ledger, 2, {1}), Frames({1}));
    EXPECT_EQ(Take(ledger, 1, {2}), Frames({2}));
    for (uint64_t device = 10; device < 10 + PointerFrameLedger::kMaxDevices; ++device) {
        Take(ledger, device, {7});
    }
    EXPECT_EQ(Take(ledger, 1, {2}), Frames({2}));
}

TEST(PointerSamples, FlagsOfAPointerInput) {
    using namespace PointerFlag;
    const uint32_t finger = InRange | InContact | Confidence;
    const struct {
        const char* name;
        uint32_t pointerFlags;
        bool pen;
        bool deviceReportsConfidence;
        uint32_t flags;
    } cases[] = {
        {"a finger comes down", finger | Down | Primary, false, true,
         TouchFlag::Down | TouchFlag::InRange | TouchFlag::Primary},
        {"it moves", finger | Update, false, true, TouchFlag::Move | TouchFlag::InRange},
        {"it lifts", Confidence | Up, false, true, TouchFlag::Up},
        {"the system cancels it", Confidence | Up | Canceled, false, true,
         TouchFlag::Up | TouchFlag::Canceled},
        {"not confident: a palm", InRange | InContact | Update, false, true,
         TouchFlag::Move | TouchFlag::InRange | TouchFlag::Palm},
        {"a device that never says it is confident has no palms", InRange | InContact | Update,
         false, false, TouchFlag::Move | TouchFlag::InRange},
        {"a pen is never a palm", InRange | InContact | Down, true, true,
         TouchFlag::Down | TouchFlag::InRange | TouchFlag::Pen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TouchFlagsOfPointer(c.pointerFlags, c.pen, c.deviceReportsConfidence), c.flags);
    }
}

TEST(PointerSamples, PerformanceCountInMicroseconds) {
    EXPECT_EQ(PerformanceCountUs(80000, 10000000), 8000);
    EXPECT_EQ(PerformanceCountUs(3, 3000000), 1);
    // A 3.3 GHz counter after a year up: no overflow, no rounding beyond the microsecond.
    const int64_t frequency = 3'300'000'000;
    const uint64_t year = 365ull * 86400 * frequency + 1650;
    EXPECT_EQ(PerformanceCountUs(year, frequency), 365ll * 86400 * 1000000);
    EXPECT_EQ(PerformanceCountUs(1000, 0), 0);
    // Its times in whole microseconds are exact from 1 MHz up; a slower counter's tick counts.
    EXPECT_EQ(PerformanceCountResolutionUs(10'000'000), 0);
    EXPECT_EQ(PerformanceCountResolutionUs(1'000'000), 0);
    EXPECT_EQ(PerformanceCountResolutionUs(3'579'545 / 4), 2);
    EXPECT_EQ(PerformanceCountResolutionUs(1000), 1000);
}

// HIMETRIC positions through the digitizer's extent give the raw position between pixels; where
// they disagree with the system's whole pixels (a display turned against its digitizer), or the
// device gave no extent, the pixels stand.
TEST(PointerSamples, SubPixelPositionFromTheDigitizersExtent) {
    const IntRect extent{0, 0, 34416, 19359}; // 344.16 x 193.59 mm
    const IntRect display{0, 0, 1920, 1080};
    const PixelPoint between = SubPixelPosition(8604, 9680, 480, 540, extent, display);
    EXPECT_NEAR(between.x, 480.0, 0.01);
    EXPECT_NEAR(between.y, 540.028, 0.001);
    const PixelPoint turned = SubPixelPosition(8604, 9680, 540, 480, extent, display);
    EXPECT_EQ(turned.x, 540);
    EXPECT_EQ(turned.y, 480);
    const PixelPoint none = SubPixelPosition(8604, 9680, 480, 540, std::nullopt, display);
    EXPECT_EQ(none.x, 480);
    const PixelPoint empty = SubPixelPosition(8604, 9680, 480, 540, IntRect{}, display);
    EXPECT_EQ(empty.y, 540);
    // A display right of the primary one.
    const PixelPoint second =
        SubPixelPosition(17208, 0, 2880, 0, extent, IntRect{1920, 0, 3840, 1080});
    EXPECT_NEAR(second.x, 2880.0, 0.01);
}

TEST(PhysicalScale, FromTheDigitizersExtent) {
    const PhysicalScale scale = ScaleFromDigitizer(34416, 19359, 1920, 1080);
    EXPECT_EQ(scale.source, ScaleSource::Digitizer);
    EXPECT_NEAR(scale.mmPerPxX, 0.17925, 1e-5);
    EXPECT_NEAR(scale.mmPerPxY, 0.17925, 1e-5);
    // The display turned to portrait while the digitizer reports its landscape extent.
    const PhysicalScale portrait = ScaleFromDigitizer(34416, 19359, 1080, 1920);
    EXPECT_NEAR(portrait.mmPerPxX, 0.17925, 1e-5);
    EXPECT_NEAR(portrait.mmPerPxY, 0.17925, 1e-5);
    // No extent, or one no screen has: unknown.
    EXPECT_FALSE(ScaleFromDigitizer(0, 19359, 1920, 1080).Known());
    EXPECT_FALSE(ScaleFromDigitizer(34416, 19359, 0, 1080).Known());
    EXPECT_FALSE(ScaleFromDigitizer(3, 2, 1920, 1080).Known());
    EXPECT_FALSE(ScaleFromDigitizer(1e9, 1e9, 1920, 1080).Known());
}

} // namespace
