#include "diagnostics/SampleClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "diagnostics/TouchStatistics.h"
#include "diagnostics/Verdicts.h"
#include "diagnostics/tests/DiagnosticsTestSupport.h"

namespace {

struct Step {
    uint32_t inputMs; // TOUCHINPUT.dwTime
    int64_t arrivalUs;
    int64_t stamp;
    TimeSource source;
};

TEST(SampleClock, InputTimesInOrderOutOfOrderWrappingAndBroken) {
    constexpr TimeSource In = TimeSource::InputTime;
    constexpr TimeSource Arr = TimeSource::Arrival;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        ArrivalReason reason;
    } cases[] = {
        {"input time from its first value",
         {{5000, 1, 0, In}, {5008, 999, 8000, In}, {5016, 2, 16000, In}},
         ArrivalReason::None},
        {"no input time: arrival from the start",
         {{0, 700, 700, Arr}, {0, 8700, 8700, Arr}},
         ArrivalReason::NoInputTime},
        {"input time standing still hands over to arrival, on by the arrival time passed",
         {{100, 0, 0, In},
          {108, 8000, 8000, In},
          {108, 50000, 8000, In},
          {108, 200000, 158000, Arr},
          {108, 208000, 166000, Arr}},
         ArrivalReason::StoodStill},
        {"the millisecond counter wraps",
         {{0xFFFFFFF8u, 0, 0, In}, {0x00000008u, 16000, 16000, In}, {24, 32000, 32000, In}},
         ArrivalReason::None},
        {"an input 1 ms before the first is a gap of 0",
         {{1000, 0, 0, In}, {999, 100, 0, In}, {1008, 8000, 8000, In}},
         ArrivalReason::None},
        {"a time a little behind the latest is a gap of 0, and the next counts from the latest",
         {{500, 0, 0, In},
          {520, 20000, 20000, In},
          {510, 21000, 20000, In},
          {528, 28000, 28000, In}},
         ArrivalReason::None},
        {"inputs that queued arrive late: no break",
         {{1000, 0, 0, In}, {1008, 3000000, 8000, In}, {1016, 3000100, 16000, In}},
         ArrivalReason::None},
        {"a jump of 50 minutes while 8 ms passed is a break: arrival from there",
         {{1000, 0, 0, In}, {3001000, 8000, 8000, Arr}, {3001008, 16000, 16000, Arr}},
         ArrivalReason::ClockBreak},
        {"a jump of 2 s back is a break",
         {{5000, 0, 0, In}, {5008, 8000, 8000, In}, {3008, 16000, 16000, Arr}},
         ArrivalReason::ClockBreak},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampleClock clock;
        for (const Step& step : c.steps) {
            EXPECT_EQ(clock.StampTouchInput(step.inputMs, step.arrivalUs), step.stamp);
            EXPECT_EQ(clock.Source(), step.source);
        }
        EXPECT_EQ(clock.Facts().reason, c.reason);
        // Whole milliseconds while the input time holds; no finer than 1 ms from arrival.
        EXPECT_EQ(clock.ResolutionUs(), 1000);
    }
    SampleClock clock;
    clock.StampTouchInput(1000, 100);
    clock.StampTouchInput(1008, 8100);
    EXPECT_EQ(clock.Now(2008100), 2008000);
    // The break is dated in the session's clock.
    SampleClock broken;
    broken.StampTouchInput(1000, 0);
    broken.StampTouchInput(1500, 500000);
    broken.StampTouchInput(1, 508000);
    EXPECT_EQ(broken.Facts().switchedAtUs, 500000);
}

// A digitizer's reports at `hz`, their input times read from a clock that moves in steps of
// tickUs (whole milliseconds as the system tick gives them), their arrival exact.
std::vector<Step> Digitizer(double hz, double tickUs, int count) {
    std::vector<Step> steps;
    for (int i = 0; i < count; ++i) {
        const double t = 3000 + i * 1e6 / hz;
        const double ticked = std::floor(t / tickUs) * tickUs;
        steps.push_back({static_cast<uint32_t>(1000 + ticked / 1000), static_cast<int64_t>(t), 0,
                         TimeSource::InputTime});
    }
    return steps;
}

TEST(SampleClock, ATickSteppedInputTimeHandsOverToArrivalWithTheTickAsAllowance) {
    struct Case {
        const char* name;
        double hz;
        double tickUs;
        bool tickStepped;
        int64_t resolutionUs;
    } cases[] = {
        {"125 Hz on a 15.6 ms tick", 125, 15625, true, 16000},
        {"100 Hz on a 15.6 ms tick", 100, 15625, true, 16000},
        {"200 Hz on a 10 ms tick", 200, 10000, true, 10000},
        {"60 Hz in whole milliseconds: steps of 16 and 17 ms, none repeated", 60, 1000, false,
         1000},
        {"125 Hz in whole milliseconds", 125, 1000, false, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampleClock clock;
        int64_t last = 0;
        int64_t longest = 0;
        for (const Step& step : Digitizer(c.hz, c.tickUs, 250)) {
            const int64_t stamp = clock.StampTouchInput(step.inputMs, step.arrivalUs);
            if (clock.Source() == TimeSource::Arrival) {
                longest = std::max(longest, stamp - last);
            }
            last = stamp;
        }
        EXPECT_EQ(clock.Source(), c.tickStepped ? TimeSource::Arrival : TimeSource::InputTime);
        EXPECT_EQ(clock.Facts().reason,
                  c.tickStepped ? ArrivalReason::TickSteps : ArrivalReason::None);
        EXPECT_EQ(clock.ResolutionUs(), c.resolutionUs);
        if (c.tickStepped) {
            // From arrival the gaps are the digitizer's own again.
            EXPECT_NEAR(static_cast<double>(longest), 1e6 / c.hz, 2);
        }
    }
}

// The same digitizers through the clock into the rate verdict: a 125 Hz digitizer passes a
// 120 Hz display whether its times come in whole milliseconds, in microseconds or on the tick.
TEST(SampleClock, RateVerdictsThroughTheClock) {
    struct Case {
        const char* name;
        double hz;
        double refreshHz;
        double tickUs; // 0: microsecond input times
        Verdict verdict;
    } cases[] = {
        {"125 Hz on 120 Hz, whole milliseconds", 125, 120, 1000, Verdict::Pass},
        {"125 Hz on 120 Hz, microseconds", 125, 120, 0, Verdict::Pass},
        {"125 Hz on 120 Hz, tick-stepped", 125, 120, 15625, Verdict::Pass},
        {"120 Hz on 144 Hz, microseconds", 120, 144, 0, Verdict::Fail},
        {"30 Hz on 60 Hz, tick-stepped", 30, 60, 15625, Verdict::Fail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SampleClock clock;
        TouchStatistics statistics;
        const int count = 300;
        for (int i = 0; i < count; ++i) {
            const double t = 3000 + i * 1e6 / c.hz;
            TouchSample sample = diagtest::Sample(
                0, 7, 500, 500,
                i == 0 ? TouchFlag::Down : (i + 1 == count ? TouchFlag::Up : TouchFlag::Move));
            if (c.tickUs > 0) {
                const double ticked = std::floor(t / c.tickUs) * c.tickUs;
                sample.timeUs = clock.StampTouchInput(static_cast<uint32_t>(1000 + ticked / 1000),
                                                      static_cast<int64_t>(t));
            } else {
                sample.timeUs = clock.Stamp(static_cast<int64_t>(t), 0, static_cast<int64_t>(t));
            }
            sample.timeResolutionUs = clock.ResolutionUs();
            statistics.Add(sample);
        }
        ASSERT_EQ(statistics.Finished().size(), 1u);
        EXPECT_EQ(JudgeRate(statistics.Finished().back(), c.refreshHz), c.verdict);
    }
}

// The figures move from WM_TOUCH's millisecond times to the pointer frames' counter, on another
// base: the session's time goes on from where it stood, never back, and the rules start afresh
// for the new source (its tick-stepped past no longer counts).
TEST(SampleClock, ANewSourceGoesOnFromNow) {
    SampleClock clock;
    for (const Step& step : Digitizer(125, 15625, 40)) {
        clock.StampTouchInput(step.inputMs, step.arrivalUs);
    }
    ASSERT_EQ(clock.Source(), TimeSource::Arrival);
    const int64_t arrival = 3000 + 40 * 8000;
    const int64_t now = clock.Now(arrival + 500);
    clock.Rebase(arrival + 500);
    EXPECT_EQ(clock.Now(arrival + 900), now);
    EXPECT_EQ(clock.Source(), TimeSource::InputTime);
    // Microsecond times of a counter with its own base, every 8 ms.
    const int64_t counter = 987'654'321'000;
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(clock.Stamp(counter + i * 8000, 0, arrival + 1000 + i * 8000), now + i * 8000);
    }
    EXPECT_EQ(clock.ResolutionUs(), 0);
    EXPECT_EQ(clock.Facts().reason, ArrivalReason::None);

    // A source without times goes on from the base by its arrival time.
    SampleClock untimed;
    untimed.Stamp(5000, 0, 100);
    untimed.Stamp(13000, 0, 8100);
    untimed.Rebase(9000);
    EXPECT_EQ(untimed.Stamp(std::nullopt, 0, 10000), 8900);
    EXPECT_EQ(untimed.Stamp(std::nullopt, 0, 18000), 16900);
    EXPECT_EQ(untimed.Facts().switchedAtUs, 8900);
}

// Frames of two devices on one counter (a pen's and the fingers'), each device's in order, read
// out of order between them: a late window reads the fingers' three coalesced frames before the
// pen's. Kept, each frame has its own time and neither device's gaps stretch; pinned, as for
// WM_TOUCH, the pen's next frame would read a gap of 20 ms. A time before the first frame is
// the session's start, and one 2 s behind is still a break.
TEST(SampleClock, TwoDevicesOnOneCounterKeepTheirOwnTimes) {
    constexpr int64_t c = 987'000'000;
    struct Read {
        int64_t inputUs;
        int64_t arrivalUs;
        int64_t kept;
        int64_t pinned;
    };
    const std::vector<Read> reads = {
        {c + 3000, 100, 0, 0},            // pen
        {c + 1000, 200, 0, 0},            // fingers, before the first frame
        {c + 7000, 8000, 4000, 4000},     // pen
        {c + 11000, 25000, 8000, 8000},   // fingers, three frames in one message
        {c + 19000, 25000, 16000, 16000}, //
        {c + 27000, 25000, 24000, 24000}, //
        {c + 11000, 25100, 8000, 24000},  // pen, its frames read after them
        {c + 15000, 25100, 12000, 24000}, //
        {c + 19000, 25100, 16000, 24000}, //
        {c + 23000, 25100, 20000, 24000}, //
        {c + 31000, 33000, 28000, 28000}, // fingers
    };
    for (const SampleClock::Trailing trailing :
         {SampleClock::Trailing::Kept, SampleClock::Trailing::Pinned}) {
        const bool kept = trailing == SampleClock::Trailing::Kept;
        SCOPED_TRACE(kept ? "kept" : "pinned");
        SampleClock clock;
        for (const Read& r : reads) {
            EXPECT_EQ(clock.Stamp(r.inputUs, 0, r.arrivalUs, trailing), kept ? r.kept : r.pinned)
                << r.inputUs - c;
        }
        // The clock's own time is the latest frame's, and went on from there.
        EXPECT_EQ(clock.Now(34000), 29000);
        EXPECT_EQ(clock.Source(), TimeSource::InputTime);
        EXPECT_EQ(clock.Stamp(c + 31000 - 2'000'000, 0, 34000, trailing), 29000);
        EXPECT_EQ(clock.Facts().reason, ArrivalReason::ClockBreak);
    }
}

} // namespace
