/*
 * Tests how BuildReadout turns a TouchStatistics and a ReadoutContext into header lines and
 * per-contact lines, and how ReadoutSchedule decides when to rebuild. Each readout test feeds
 * samples through SetScale, SetScreenSize, Add and sometimes Tick, fills a context from Context()
 * with the fields it cares about, and compares LineTexts of the result with English text. It also
 * checks the bad marks (AnyBad), where each contact's lines sit, and the stuck list. Header lines
 * come before the contact lines in r.lines.
 */
#include "diagnostics/Readout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "diagnostics/ReadoutSchedule.h"
#include "diagnostics/tests/DiagnosticsTestSupport.h"

namespace {

using diagtest::LineTexts;
using diagtest::Narrow;
using diagtest::Sample;
// A contact's first sample carries these flags; its later samples carry kMove.
constexpr uint32_t kDown = TouchFlag::Down | TouchFlag::InRange | TouchFlag::Primary;
constexpr uint32_t kMove = TouchFlag::Move | TouchFlag::InRange;

// A 1920 x 1080, 60 Hz display with 20 px lines and ten touch slots; tests override maxTouches,
// nowUs, clock and input as needed.
ReadoutContext Context() {
    ReadoutContext c;
    c.width = 1920;
    c.height = 1080;
    c.lineHeight = 20;
    c.displayWidth = 1920;
    c.displayHeight = 1080;
    c.maxTouches = 10;
    c.refreshHz = 60;
    return c;
}

TEST(Readout, HeaderAndContactLinesWithBadFiguresMarked) {
    TouchStatistics s;
    s.SetScale(ScaleFromDpi(254, 254)); // 0.1 mm per pixel
    s.SetScreenSize(1920, 1080);
    // Contact 7 at 8 ms, resting with a 0.8 mm wobble; contact 9 at 40 ms (25 Hz). The first
    // second settles; the second is a rest.
    for (int i = 0; i < 280; ++i) {
        // Contact 7 alternates between x 392 and 408, 1.6 mm apart at this scale; the last sample
        // (i = 279, odd) leaves it at 408.
        s.Add(Sample(i * 8000LL, 7, 400 + (i % 2 ? 8 : -8), 300, i ? kMove : kDown));
        // Every fifth 8 ms step, so contact 9 reports every 40 ms, which is 25 Hz.
        if (i % 5 == 0) {
            TouchSample t = Sample(i * 8000LL, 9, 1700, 800, i ? kMove : kDown);
            // 80 px at 0.1 mm per pixel gives the 8.0 x 8.0 mm size line.
            t.widthPx = t.heightPx = 80;
            s.Add(t);
        }
    }
    ReadoutContext context = Context();
    // A digitizer maximum of 2, below the bar of 5, marks header[0] bad.
    context.maxTouches = 2;
    // Now is the last sample's time, so neither contact has waited long enough to be listed as
    // stuck.
    context.nowUs = 279 * 8000LL;
    const Readout r = BuildReadout(s, context, diagtest::English());
    const std::vector<std::string> header = LineTexts(r.header);
    ASSERT_EQ(header.size(), 5u);
    EXPECT_EQ(header[0], "Contacts: 2   peak 2 (bar >= 5)   digitizer maximum 2 (bar >= 5)   "
                         "beyond ten slots 0");
    EXPECT_EQ(header[1], "Millimetres from the monitor's raw DPI, 254 x 254");
    EXPECT_EQ(header[2], "Input from WM_TOUCH, times from TOUCHINPUT.dwTime");
    // From (408, 300) to (1700, 800): sqrt(1292² + 500²) ≈ 1385.4 px, which is 138.5 mm.
    EXPECT_EQ(header[3], "closest two: 138.5 mm apart, centre to centre");
    EXPECT_EQ(header[4], "[I] figures off   [R] report   [W] touch settings");
    EXPECT_TRUE(r.header[0].AnyBad());
    EXPECT_FALSE(r.header[1].AnyBad());

    const std::vector<std::string> all = LineTexts(r.lines);
    const std::vector<std::string> expected = {
        "#7 at 408, 300 px (40.8, 30.0 mm)",
        "125.0 Hz mean, 125.0 Hz worst",
        "jitter 0.82 mm (bar <= 0.5 mm)", // +-0.8 mm about a trend fitted to it
        "#9 at 1700, 800 px (170.0, 80.0 mm)",
        "25.0 Hz mean, 25.0 Hz worst (bar >= 60 Hz, <= 250 Hz)",
        "size 8.0 x 8.0 mm",
        "jitter 0.00 mm",
    };
    // r.lines repeats the header lines first, then each contact's lines.
    ASSERT_EQ(all.size(), header.size() + expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[header.size() + i], expected[i]);
    }
    const ReadoutLine& first = r.lines[header.size()];
    EXPECT_FALSE(first.alignRight);
    // The first line starts 60 px plus kReadoutGap right of the contact and 60 px above it; each
    // further line sits lineHeight (20) lower.
    EXPECT_EQ(first.x, 408 + 60 + kReadoutGap);
    EXPECT_EQ(first.y, 300 - 60);
    EXPECT_EQ(r.lines[header.size() + 1].y, 300 - 60 + 20);
    EXPECT_FALSE(r.lines[header.size() + 1].AnyBad());
    EXPECT_TRUE(r.lines[header.size() + 2].AnyBad());
    // Contact 9 stands near the right edge: its lines end left of its circle.
    const ReadoutLine& right = r.lines[header.size() + 3];
    EXPECT_TRUE(right.alignRight);
    // At x 1700 of 1920 there is no room on the right, so the anchor moves 60 px plus the gap to
    // the left and the text aligns right.
    EXPECT_EQ(right.x, 1700 - 60 - kReadoutGap);
    EXPECT_TRUE(r.lines[header.size() + 4].AnyBad());
    EXPECT_TRUE(r.stuck.empty());
}

TEST(Readout, StuckContactsAndTheLastStroke) {
    TouchStatistics s;
    s.SetScale(ScaleFromDpi(254, 254));
    s.SetScreenSize(1920, 1080);
    for (int i = 0; i <= 200; ++i) {
        const uint32_t flags = i == 0 ? kDown : (i == 200 ? TouchFlag::Up : kMove);
        // Contact 3 moves 2 px per step, 300 to 700 px (40 mm), with one sample 12 px (1.2 mm) off
        // the line at i = 100. It lifts at i = 200, which makes it the last stroke.
        s.Add(Sample(i * 8000LL, 3, 300 + i * 2, 600 + (i == 100 ? 12 : 0), flags));
    }
    // Contact 4 comes down at 2 s and sends nothing more. By the Tick at 4.5 s it is reported as
    // stuck at its last position.
    s.Add(Sample(2000000, 4, 800, 500, kDown));
    s.Tick(4500000);
    ReadoutContext context = Context();
    context.nowUs = 4500000;
    const Readout r = BuildReadout(s, context, diagtest::English());
    const std::vector<std::string> header = LineTexts(r.header);
    ASSERT_EQ(header.size(), 5u);
    // Information only: the line check judges linearity.
    EXPECT_EQ(header[3], "stroke straightness 1.19 mm over 40 mm");
    EXPECT_FALSE(r.header[3].AnyBad());
    EXPECT_EQ(LineTexts(r.lines).back(), "stuck: no input for 3 s");
    EXPECT_TRUE(r.lines.back().AnyBad());
    ASSERT_EQ(r.stuck.size(), 1u);
    EXPECT_EQ(r.stuck[0].x, 800);
    EXPECT_EQ(r.stuck[0].y, 500);
}

// Approximate times, a broken input time, lost lifts and inputs not measured are said in the
// header; with exact times and every input measured none of it shows.
TEST(Readout, TheHeaderSaysWhatTheFiguresCannotShow) {
    TouchStatistics s;
    s.SetScale(ScaleFromDpi(254, 254));
    s.Add(Sample(0, 5, 100, 100, kDown));
    // A second Down for contact 5 with no Up between counts as one lost lift.
    s.Add(Sample(8000, 5, 100, 100, kDown)); // its lift was lost
    TouchSample bad = Sample(16000, 5, 100, 100, kMove);
    // NaN positions make this input unusable. With the contact 0 input below, that makes the
    // header's "2 inputs not measured (1 with unusable values)".
    bad.clientX = bad.screenX = std::nan("");
    s.Add(bad);
    s.Add(Sample(16000, 0, 100, 100, kMove));
    ReadoutContext context = Context();
    // Times from arrival after the input time broke at 12'345'678 µs (shown as 12.3 s), with a
    // 1000 µs allowance (shown as 1.0 ms).
    context.clock = {TimeSource::Arrival, ArrivalReason::ClockBreak, 12'345'678, 1000};
    const std::vector<std::string> header =
        LineTexts(BuildReadout(s, context, diagtest::English()).header);
    ASSERT_EQ(header.size(), 5u);
    EXPECT_EQ(header[0], "Contacts: 1   peak 1 (bar >= 5)   digitizer maximum 10   beyond ten "
                         "slots 0   lifts lost 1");
    EXPECT_EQ(header[2], "Input from WM_TOUCH, times from the arrival time "
                         "(QueryPerformanceCounter): rates approximate, allowance 1.0 ms; the "
                         "input time broke at 12.3 s");
    EXPECT_EQ(header[3], "2 inputs not measured (1 with unusable values)");

    // A tick-stepped source reports its 16 ms allowance and no break time.
    context.clock = {TimeSource::Arrival, ArrivalReason::TickSteps, 300'000, 16000};
    EXPECT_EQ(LineTexts(BuildReadout(s, context, diagtest::English()).header)[2],
              "Input from WM_TOUCH, times from the arrival time (QueryPerformanceCounter): "
              "rates approximate, allowance 16.0 ms");

    TouchStatistics plain;
    plain.Add(Sample(0, 5, 100, 100, kDown));
    // With exact times and every input measured, the clock and measurement notes drop out and the
    // header has four lines.
    EXPECT_EQ(LineTexts(BuildReadout(plain, Context(), diagtest::English()).header).size(), 4u);
}

// Fed by the pointer channel the header names it, its frames and the longest gap between two
// frames of a contact, and the contacts the system canceled.
TEST(Readout, ThePointerChannelNamesItselfItsFramesAndTheCanceled) {
    TouchStatistics s;
    s.SetScale(ScaleFromDpi(254, 254));
    for (uint32_t frame = 500; frame < 520; ++frame) {
        // Frames from 510 on are shifted 8 ms later, so 509 to 510 is the longest gap: 16 ms.
        const int64_t us = (frame - 500) * 8000LL + (frame >= 510 ? 8000 : 0);
        for (uint32_t id = 1; id <= 2; ++id) {
            TouchSample sample = Sample(us, id, 300.0 * id, 300, frame == 500 ? kDown : kMove);
            // Marking the sample as framed with its frame id lets the readout name the frames
            // around the longest gap.
            sample.framed = true;
            sample.frameId = frame;
            s.Add(sample);
        }
    }
    // Canceling contact 2 leaves one contact and counts one cancel by the system.
    s.Add(Sample(160000, 2, 600, 300, TouchFlag::Up | TouchFlag::Canceled));
    ReadoutContext context = Context();
    // The header echoes these counts: frames 20, coalesced 3, late 1, and 2 pen contacts.
    context.input = {InputChannel::PointerFrames, {12, 20, 3, 1}, 2};
    const std::vector<std::string> header =
        LineTexts(BuildReadout(s, context, diagtest::English()).header);
    ASSERT_EQ(header.size(), 5u);
    EXPECT_EQ(header[0], "Contacts: 1   peak 2 (bar >= 5)   digitizer maximum 10   beyond ten "
                         "slots 0   canceled by the system 1");
    EXPECT_EQ(header[2], "Input from pointer frames, times from POINTER_INFO.PerformanceCount");
    EXPECT_EQ(header[3], "frames 20, coalesced 3, window late 1 times, pen contacts 2   longest "
                         "frame gap 16.0 ms, frames 509 to 510");
}

TEST(Readout, WithoutAScaleNoMillimetres) {
    TouchStatistics s;
    s.Add(Sample(0, 5, 100, 100, kDown));
    s.Add(Sample(0, 6, 200, 100, kDown));
    const Readout r = BuildReadout(s, Context(), diagtest::English());
    const std::vector<std::string> all = LineTexts(r.lines);
    // With no scale set, every millimetre figure is left out, including on the contact line at
    // all[4].
    EXPECT_EQ(all[1], "No physical size known: millimetre figures left out");
    EXPECT_EQ(all[3], "[I] figures off   [R] report   [W] touch settings");
    EXPECT_EQ(all[4], "#5 at 100, 100 px primary");
}

} // namespace

// Moves alone wait for their refresh interval; anything else, or time alone long enough, builds
// the readout for the next frame.
TEST(ReadoutSchedule, MovesWaitTheirIntervalEverythingElseBuildsAtOnce) {
    // An arbitrary time of the first build; each case's age is measured from it.
    constexpr int64_t kBuilt = 1'000'000;
    const struct {
        const char* name;
        int moves;
        bool changed;
        int64_t ageUs;
        bool due;
    } cases[] = {
        {"nothing new", 0, false, 10'000, false},
        {"moves, 8 ms later", 1, false, 8'000, false},
        {"many moves, 49 ms later", 6, false, 49'999, false},
        {"moves, 50 ms later", 1, false, 50'000, true},
        {"a contact came, 1 ms later", 0, true, 1'000, true},
        {"moves and a lift, at once", 3, true, 0, true},
        {"time alone, 99 ms later", 0, false, 99'999, false},
        {"time alone, 100 ms later", 0, false, 100'000, true},
        {"the clock went back", 0, false, -1, true},
    };
    // Each case starts a fresh schedule, which is always due before its first build.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReadoutSchedule schedule;
        EXPECT_TRUE(schedule.Due(kBuilt)) << "never built";
        schedule.Built(kBuilt);
        EXPECT_FALSE(schedule.MovesPending());
        for (int i = 0; i < c.moves; ++i) {
            schedule.Moved();
        }
        if (c.changed) {
            schedule.Changed();
        }
        EXPECT_EQ(schedule.MovesPending(), c.moves > 0);
        // Moves alone become due at 50 ms and time alone at 100 ms. Any change, or a clock that
        // went back, is due at once.
        EXPECT_EQ(schedule.Due(kBuilt + c.ageUs), c.due);
        // Building clears pending moves, so the same instant is no longer due.
        schedule.Built(kBuilt + c.ageUs);
        EXPECT_FALSE(schedule.MovesPending());
        EXPECT_FALSE(schedule.Due(kBuilt + c.ageUs));
    }
}
