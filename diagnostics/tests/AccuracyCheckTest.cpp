#include "diagnostics/AccuracyCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "diagnostics/PointerFrames.h"
#include "diagnostics/tests/CheckTestTexts.h"

namespace {

constexpr double kMmX = 344.0 / 1920; // mm per pixel of the laptop screen
constexpr double kMmY = 194.0 / 1080;

AccuracyCheck LaptopCheck() {
    return AccuracyCheck(1920, 1080, ScaleFromSize(344, 194, 1920, 1080));
}

// One touch: down and a move near the point, a rest at (x, y), a lift a little off it.
void Touch(AccuracyCheck& check, double x, double y, uint32_t id = 1) {
    TouchSample s;
    s.id = id;
    s.flags = TouchFlag::Down;
    s.clientX = x + 7;
    s.clientY = y - 4;
    check.Feed(s);
    s.flags = TouchFlag::Move;
    s.clientX = x;
    s.clientY = y;
    check.Feed(s);
    s.flags = TouchFlag::Up;
    s.clientX = x + 30;
    s.clientY = y + 30;
    check.Feed(s);
}

// A touch landing (dxMm, dyMm) from the current target.
void TouchOff(AccuracyCheck& check, double dxMm, double dyMm) {
    const AccuracyTarget& target = check.Targets()[check.Current()];
    Touch(check, target.x + dxMm / kMmX, target.y + dyMm / kMmY);
}

TEST(AccuracyCheck, ThirteenTargetsOnALaptopScreen) {
    const AccuracyCheck check = LaptopCheck();
    const double ix = 2 / kMmX; // 11.16 px
    const double iy = 2 / kMmY; // 11.13 px
    struct Expected {
        double x;
        double y;
        bool band;
    } expected[] = {
        {960, 540, false}, // centre
        {ix, iy, true},
        {1920 - ix, iy, true}, // corners
        {1920 - ix, 1080 - iy, true},
        {ix, 1080 - iy, true},
        {960, iy, true},
        {1920 - ix, 540, true}, // edge midpoints
        {960, 1080 - iy, true},
        {ix, 540, true},
        {480, 270, false},
        {1440, 270, false}, // halfway
        {1440, 810, false},
        {480, 810, false},
    };
    ASSERT_EQ(check.Targets().size(), 13u);
    for (size_t i = 0; i < 13; ++i) {
        SCOPED_TRACE("target " + std::to_string(i + 1));
        EXPECT_NEAR(check.Targets()[i].x, expected[i].x, 1e-9);
        EXPECT_NEAR(check.Targets()[i].y, expected[i].y, 1e-9);
        EXPECT_EQ(check.Targets()[i].inEdgeBand, expected[i].band);
    }
    EXPECT_NEAR(ix, 11.163, 0.001);
    EXPECT_EQ(check.Current(), 0);
    EXPECT_FALSE(check.Done());
}

TEST(AccuracyCheck, LandingsAreJudgedAgainstTheBarOfTheirTarget) {
    struct Case {
        const char* what;
        int target;
        double dxMm;
        double dyMm;
        bool accepted;
        bool withinBar;
    } cases[] = {
        {"0.9 mm off the centre passes", 0, 0.9, 0, true, true},
        {"1.1 mm off the centre fails", 0, 1.1, 0, true, false},
        {"0.9 mm off diagonally passes", 0, 0.9 / std::sqrt(2), -0.9 / std::sqrt(2), true, true},
        {"1.1 mm off in the edge band passes", 1, 1.1, 0, true, true},
        {"1.9 mm off an edge midpoint passes", 6, 0, -1.9, true, true},
        {"2.1 mm off in the edge band fails", 2, 0, 2.1, true, false},
        {"1.1 mm off a halfway point fails", 9, 0, 1.1, true, false},
        {"14.9 mm off is taken, and fails", 0, 14.9, 0, true, false},
        {"20 mm off is asked again", 0, 20, 0, false, false},
        {"20 mm off in the edge band is asked again", 3, -20, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AccuracyCheck check = LaptopCheck();
        for (int i = 0; i < c.target; ++i) {
            TouchOff(check, 0, 0);
        }
        ASSERT_EQ(check.Current(), c.target);
        TouchOff(check, c.dxMm, c.dyMm);
        EXPECT_EQ(check.LastRefused(), !c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(check.Current(), c.target);
            EXPECT_EQ(check.Landings().size(), static_cast<size_t>(c.target));
            // The same target is asked again and a good touch then counts.
            TouchOff(check, 0.2, 0);
            EXPECT_FALSE(check.LastRefused());
            EXPECT_EQ(check.Current(), c.target + 1);
            continue;
        }
        ASSERT_EQ(check.Current(), c.target + 1);
        const AccuracyLanding& landing = check.Landings().back();
        EXPECT_NEAR(landing.dx, c.dxMm, 1e-9);
        EXPECT_NEAR(landing.dy, c.dyMm, 1e-9);
        EXPECT_NEAR(landing.offset, std::hypot(c.dxMm, c.dyMm), 1e-9);
        EXPECT_EQ(landing.withinBar, c.withinBar);
        EXPECT_DOUBLE_EQ(landing.bar, check.Targets()[c.target].inEdgeBand ? 2.0 : 1.0);
    }
}

TouchSample PenSample(int64_t t, double x, double y, uint32_t pointerFlags) {
    TouchSample s;
    s.timeUs = t;
    s.id = 7;
    s.pen = true;
    s.channel = InputChannel::PointerFrames;
    s.pointerFlags = pointerFlags;
    s.flags = TouchFlagsOfPointer(pointerFlags, true, false);
    s.clientX = x;
    s.clientY = y;
    return s;
}

// A pen's touch (dxMm, dyMm) from the current target, hovering (hxMm, hyMm) from it hoverUs
// before it touches down (no hover: hoverUs < 0); it rests there 200 ms and lifts.
void PenOff(AccuracyCheck& check, double dxMm, double dyMm, double hxMm = 0, double hyMm = 0,
            int64_t hoverUs = -1) {
    using namespace PointerFlag;
    const AccuracyTarget& target = check.Targets()[check.Current()];
    const double x = target.x + dxMm / kMmX;
    const double y = target.y + dyMm / kMmY;
    static int64_t t = 0;
    t += 10'000'000;
    if (hoverUs >= 0) {
        // Coming down from afar: only the last hover before the touch counts.
        check.Feed(PenSample(t - hoverUs - 30000, x + 200, y, InRange | Update));
        check.Feed(PenSample(t - hoverUs, target.x + hxMm / kMmX, target.y + hyMm / kMmY,
                             InRange | Update));
    }
    check.Feed(PenSample(t, x, y, InRange | InContact | Down));
    for (int i = 1; i <= 40; ++i) {
        check.Feed(PenSample(t + i * 5000, x, y, InRange | InContact | Update));
    }
    check.Feed(PenSample(t + 205000, x + 20, y, InRange | Up));
    check.Feed(PenSample(t + 210000, x + 25, y, InRange | Update));
}

// A pen's landing has the pen's bar, 0.5 mm at every target, near the edges too; where it
// hovered just before it touched down is judged against 1 mm, and fails the check too.
TEST(AccuracyCheck, APensLandingAndItsHoverAgainstThePensBars) {
    struct Case {
        const char* what;
        int target;
        double dxMm;
        double hxMm;
        int64_t hoverUs;
        bool withinBar;
        std::optional<bool> hoverWithin;
    } cases[] = {
        {"0.4 mm off the centre passes", 0, 0.4, 0.3, 5000, true, true},
        {"0.6 mm off the centre fails", 0, 0.6, 0.3, 5000, false, true},
        {"0.6 mm off a corner fails too", 1, 0.6, 0.3, 5000, false, true},
        {"hovering 1.2 mm off fails", 0, 0.4, 1.2, 5000, true, false},
        {"hovering 0.9 mm off passes", 4, 0.0, -0.9, 5000, true, true},
        {"a hover 150 ms before is none", 0, 0.4, 0.3, 150000, true, std::nullopt},
        {"no hover reported", 0, 0.4, 0, -1, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AccuracyCheck check = LaptopCheck();
        for (int i = 0; i < c.target; ++i) {
            PenOff(check, 0, 0, 0, 0, 5000);
        }
        PenOff(check, c.dxMm, 0, c.hxMm, 0, c.hoverUs);
        ASSERT_EQ(check.Current(), c.target + 1);
        const AccuracyLanding& landing = check.Landings().back();
        EXPECT_TRUE(landing.pen);
        EXPECT_NEAR(landing.offset, std::fabs(c.dxMm), 1e-9);
        EXPECT_DOUBLE_EQ(landing.bar, 0.5);
        EXPECT_EQ(landing.withinBar, c.withinBar);
        ASSERT_EQ(landing.hover.has_value(), c.hoverWithin.has_value());
        if (landing.hover) {
            EXPECT_NEAR(landing.hover->offset, std::fabs(c.hxMm), 1e-9);
            EXPECT_DOUBLE_EQ(landing.hover->bar, 1.0);
            EXPECT_EQ(landing.hover->withinBar, *c.hoverWithin);
        }
    }
    // A finger 0.6 mm off passes where a pen fails; a hover off its bar fails the whole check.
    AccuracyCheck check = LaptopCheck();
    TouchOff(check, 0.6, 0);
    EXPECT_TRUE(check.Landings()[0].withinBar);
    EXPECT_FALSE(check.Landings()[0].pen);
    while (!check.Done()) {
        PenOff(check, 0.2, 0, check.Current() == 5 ? 1.5 : 0.2, 0, 5000);
    }
    EXPECT_FALSE(check.Summary().pass);
}

TEST(AccuracyCheck, TheRestingPointBeforeTheLiftCountsAndOnlyTheCurrentTarget) {
    AccuracyCheck check = LaptopCheck();
    // Another contact rests on the centre while the first lands on the corner's target: the
    // corner is not the current target, so the touch there is refused.
    TouchSample rest;
    rest.id = 2;
    rest.flags = TouchFlag::Down;
    rest.clientX = 960.5;
    rest.clientY = 540;
    check.Feed(rest);
    Touch(check, check.Targets()[1].x, check.Targets()[1].y, 1);
    EXPECT_TRUE(check.LastRefused());
    EXPECT_EQ(check.Current(), 0);
    // The lift of the resting contact is reported far off; its rest counts.
    rest.flags = TouchFlag::Up;
    rest.clientX = 990;
    rest.clientY = 600;
    check.Feed(rest);
    ASSERT_EQ(check.Current(), 1);
    EXPECT_NEAR(check.Landings()[0].x, 960.5, 1e-9);
    EXPECT_NEAR(check.Landings()[0].dx, 0.5 * kMmX, 1e-9);
    EXPECT_FALSE(check.LastRefused());
    // A lift without any earlier report uses its own position.
    TouchSample lone;
    lone.id = 3;
    lone.flags = TouchFlag::Up;
    lone.clientX = check.Targets()[1].x;
    lone.clientY = check.Targets()[1].y;
    check.Feed(lone);
    EXPECT_EQ(check.Current(), 2);
}

// A finger's path onto the centre target, one report every 8 ms: where it is after t ms, in mm
// from the target.
struct Path {
    const char* name;
    int durationMs;
    std::function<std::pair<double, double>(int t)> at;
    double offsetMm; // of the landing taken
};

TEST(AccuracyCheck, TheLastStableStretchBeforeTheLiftCountsNotTheRollOff) {
    // Rolling off: 1.6 mm to the right over the last 40 ms.
    const auto rollOff = [](int t, int from) { return t < from ? 0.0 : 1.6 * (t - from) / 40; };
    const Path paths[] = {
        {"rests a second on the target, then rolls off", 1040,
         [&](int t) {
             return std::pair{rollOff(t, 1000), 0.0};
         },
         0},
        {"rests with a 0.2 mm tremor around 0.5 mm off: its mean", 800,
         [](int t) {
             return std::pair{0.5 + ((t / 8) % 2 ? 0.2 : -0.2), 0.0};
         },
         0.5},
        {"two rests: the last one counts", 900,
         [&](int t) {
             return t < 300 ? std::pair{3.0, 0.0}
                            : (t < 400 ? std::pair{3.0 - 2.8 * (t - 300) / 100, 0.0}
                                       : std::pair{0.2 + rollOff(t, 860), 0.0});
         },
         0.2},
        {"rests only 104 ms, then rolls: the last report", 144,
         [&](int t) {
             return std::pair{rollOff(t, 104), 0.0};
         },
         1.6},
        {"never holds still: the last report", 400,
         [](int t) {
             return std::pair{3.0 - t * 0.01, t * 0.001};
         },
         std::hypot(1.0, 0.4)},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        AccuracyCheck check = LaptopCheck();
        const AccuracyTarget target = check.Targets()[0];
        TouchSample s;
        s.id = 4;
        for (int t = 0; t <= path.durationMs; t += 8) {
            const auto [dx, dy] = path.at(t);
            s.timeUs = 1'000'000 + t * 1000LL;
            s.flags = t == 0 ? TouchFlag::Down : TouchFlag::Move;
            s.clientX = target.x + dx / kMmX;
            s.clientY = target.y + dy / kMmY;
            check.Feed(s);
        }
        // The lift's own report lies far off.
        s.flags = TouchFlag::Up;
        s.clientX += 30;
        check.Feed(s);
        ASSERT_EQ(check.Landings().size(), 1u);
        // A stretch takes in the ends of the motion within 0.5 mm of it: a few hundredths.
        EXPECT_NEAR(check.Landings()[0].offset, path.offsetMm, 0.03);
        EXPECT_EQ(check.Landings()[0].withinBar, path.offsetMm <= 1.0);
    }
}

// The edge bar belongs to targets near the screen's edges: in the 800 x 600 frame near the top-left
// corner of a laptop screen only the targets at the screen's left edge get it.
TEST(AccuracyCheck, EdgeBarsFollowTheScreensEdgesNotTheWindows) {
    const AccuracyCheck framed(784, 561, ScaleFromSize(344, 194, 1920, 1080),
                               ScreenFrame{5, 28, 1920, 1080});
    // Centre, corners TL TR BR BL, edge midpoints T R B L, halfway points.
    const bool expected[] = {false, true, false, false, true,  false, false,
                             false, true, false, false, false, false};
    ASSERT_EQ(framed.Targets().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("target " + std::to_string(i + 1));
        EXPECT_EQ(framed.Targets()[i].inEdgeBand, expected[i]);
    }
    // A landing 1.5 mm off the right edge's midpoint breaks the 1 mm bar there.
    AccuracyCheck check = framed;
    for (int i = 0; i < 6; ++i) {
        Touch(check, check.Targets()[i].x, check.Targets()[i].y);
    }
    Touch(check, check.Targets()[6].x - 1.5 / kMmX, check.Targets()[6].y);
    EXPECT_FALSE(check.Landings()[6].withinBar);
    EXPECT_DOUBLE_EQ(check.Landings()[6].bar, 1.0);
}

// A NaN or a far-off position is no landing.
// A touch the system canceled (a palm, a gesture, a lost capture) is no landing of the user's,
// also where it was canceled on the target; the next touch is asked for the same target.
TEST(AccuracyCheck, ACanceledTouchIsNoLanding) {
    AccuracyCheck check = LaptopCheck();
    const AccuracyTarget& target = check.Targets()[0];
    TouchSample s;
    s.id = 4;
    s.flags = TouchFlag::Down;
    s.clientX = target.x;
    s.clientY = target.y;
    check.Feed(s);
    s.flags = TouchFlag::Up | TouchFlag::Canceled;
    check.Feed(s);
    EXPECT_TRUE(check.Landings().empty());
    EXPECT_FALSE(check.LastRefused());
    TouchOff(check, 0.2, 0);
    ASSERT_EQ(check.Landings().size(), 1u);
}

TEST(AccuracyCheck, UnusableInputsAreNoLandings) {
    AccuracyCheck check = LaptopCheck();
    TouchSample s;
    s.id = 1;
    s.flags = TouchFlag::Up;
    s.clientX = std::numeric_limits<double>::quiet_NaN();
    s.clientY = 540;
    check.Feed(s);
    s.clientX = 1e10;
    check.Feed(s);
    EXPECT_TRUE(check.Landings().empty());
    EXPECT_FALSE(check.LastRefused());
    TouchOff(check, 0.2, 0);
    EXPECT_EQ(check.Landings().size(), 1u);
}

TEST(AccuracyCheck, SummaryGivesTheLargestOffsetTheMeanVectorAndTheVerdict) {
    struct Case {
        const char* what;
        double dxMm;
        double dyMm;
        bool pass;
        bool suggestCalibration;
        const char* line;
    } cases[] = {
        {"a constant shift of 3 mm to the right", 3, 0, false, true,
         "max 3.0 mm mean (+3.0, 0.0) mm FAIL"},
        {"a constant shift of 0.9 mm up", 0, -0.9, true, false,
         "max 0.9 mm mean (0.0, -0.9) mm PASS"},
        {"1.5 mm off: edge targets pass, the middle fails, the mean suggests calibration", -1.5, 0,
         false, true, "max 1.5 mm mean (-1.5, 0.0) mm FAIL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AccuracyCheck check = LaptopCheck();
        for (int i = 0; i < AccuracyCheck::kTargetCount; ++i) {
            TouchOff(check, c.dxMm, c.dyMm);
        }
        ASSERT_TRUE(check.Done());
        const AccuracySummary summary = check.Summary();
        EXPECT_TRUE(summary.complete);
        EXPECT_EQ(summary.landed, 13);
        EXPECT_NEAR(summary.meanDx, c.dxMm, 1e-9);
        EXPECT_NEAR(summary.meanDy, c.dyMm, 1e-9);
        EXPECT_NEAR(summary.meanShift, std::hypot(c.dxMm, c.dyMm), 1e-9);
        EXPECT_NEAR(summary.largest, std::hypot(c.dxMm, c.dyMm), 1e-9);
        EXPECT_EQ(summary.pass, c.pass);
        EXPECT_EQ(summary.suggestCalibration, c.suggestCalibration);
        EXPECT_EQ(Narrow(AccuracySummaryLine(check, CheckTestText)), c.line);
        // Once done, further touches change nothing.
        TouchOff(check, 0, 0);
        EXPECT_EQ(check.Landings().size(), 13u);
    }
}

TEST(AccuracyCheck, WithoutAPhysicalSizeItWorksInPixelsAtANominal96Dpi) {
    AccuracyCheck check(1920, 1080, PhysicalScale{});
    EXPECT_FALSE(check.InMillimetres());
    const double inset = 2 * 96 / 25.4; // 7.56 px
    EXPECT_NEAR(check.Targets()[1].x, inset, 1e-9);
    EXPECT_NEAR(check.Targets()[3].y, 1080 - inset, 1e-9);
    // 3 px off the centre is within the bar of 1 mm (3.78 px); 5 px is not.
    Touch(check, 963, 540);
    EXPECT_NEAR(check.Landings()[0].dx, 3, 1e-9);
    EXPECT_NEAR(check.Landings()[0].bar, 96 / 25.4, 1e-9);
    EXPECT_TRUE(check.Landings()[0].withinBar);
    // 60 px is beyond the 15 mm (56.7 px) of a refusal.
    Touch(check, check.Targets()[1].x + 60, check.Targets()[1].y);
    EXPECT_TRUE(check.LastRefused());
    Touch(check, check.Targets()[1].x + 5, check.Targets()[1].y);
    EXPECT_TRUE(check.Landings()[1].withinBar); // 5 px < 7.56 px in the band
    Touch(check, check.Targets()[2].x, check.Targets()[2].y + 9);
    EXPECT_FALSE(check.Landings()[2].withinBar);

    const CheckSection report = AccuracyReport(check, CheckTestText);
    EXPECT_EQ(report.verdict, CheckSection::Verdict::NotTested);
    ASSERT_EQ(report.lines.size(), 5u);
    EXPECT_EQ(Narrow(report.lines[0]), "no size");
    EXPECT_EQ(Narrow(report.lines[1]), "3 of 13 targets");
    EXPECT_EQ(Narrow(report.lines[2]),
              "t1 960.0, 540.0 px -> 963.0, 540.0 px d(+3.0, 0.0) px 3.0 px bar 3.8 px PASS");
}

TEST(AccuracyCheck, ReportListsEveryTargetAndTheVerdict) {
    AccuracyCheck check = LaptopCheck();
    EXPECT_EQ(AccuracyReport(check, CheckTestText).verdict, CheckSection::Verdict::NotTested);
    for (int i = 0; i < AccuracyCheck::kTargetCount; ++i) {
        TouchOff(check, 3, 0);
    }
    const CheckSection report = AccuracyReport(check, CheckTestText);
    EXPECT_EQ(Narrow(report.title), "ACCURACY");
    EXPECT_EQ(report.verdict, CheckSection::Verdict::Fail);
    ASSERT_EQ(report.lines.size(), 13u + 2u);
    EXPECT_EQ(Narrow(report.lines[0]),
              "t1 172.0, 97.0 mm -> 175.0, 97.0 mm d(+3.0, 0.0) mm 3.0 mm bar 1.0 mm FAIL");
    EXPECT_EQ(Narrow(report.lines[1]),
              "t2 2.0, 2.0 mm -> 5.0, 2.0 mm d(+3.0, 0.0) mm 3.0 mm bar 2.0 mm FAIL");
    EXPECT_EQ(Narrow(report.lines[13]), "max 3.0 mm mean (+3.0, 0.0) mm FAIL");
    EXPECT_EQ(Narrow(report.lines[14]), "calibrate");

    // With a pen's landings the offsets have two decimals, and each its hover.
    AccuracyCheck pen = LaptopCheck();
    PenOff(pen, 0.4, 0, 0.8, 0, 5000);
    PenOff(pen, 0.6, 0);
    const CheckSection penReport = AccuracyReport(pen, CheckTestText);
    ASSERT_EQ(penReport.lines.size(), 3u);
    EXPECT_EQ(Narrow(penReport.lines[1]),
              "t1 172.00, 97.00 mm -> 172.40, 97.00 mm d(+0.40, 0.00) mm 0.40 mm bar 0.50 mm PASS; "
              "pen, hovering 172.80, 97.00 mm: 0.80 mm (bar 1.00 mm) PASS");
    EXPECT_EQ(Narrow(penReport.lines[2]),
              "t2 2.00, 2.00 mm -> 2.60, 2.00 mm d(+0.60, 0.00) mm 0.60 mm bar 0.50 mm FAIL; "
              "pen, hovering - (bar 1.00 mm) NOT TESTED");
    EXPECT_EQ(Narrow(HoverLabel(pen, 0, CheckTestText)), "hovering 0.80 mm");
    EXPECT_EQ(Narrow(LandingLabel(pen, 1, CheckTestText)), "0.60 mm");
    EXPECT_EQ(Narrow(HoverLabel(pen, 1, CheckTestText)), "");
}

} // namespace
