#include "diagnostics/PenFigures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "diagnostics/PenText.h"
#include "diagnostics/PointerFrames.h"
#include "diagnostics/Readout.h"
#include "diagnostics/SessionReport.h"
#include "diagnostics/tests/DiagnosticsTestSupport.h"

namespace {

using diagtest::LineTexts;
using diagtest::Narrow;
using namespace PointerFlag;
constexpr uint32_t kHover = InRange | Update;
constexpr uint32_t kDown = InRange | InContact | Down;
constexpr uint32_t kMove = InRange | InContact | Update;
constexpr uint32_t kUp = InRange | Up;
constexpr uint32_t kAllValues =
    SampleValue::Pressure | SampleValue::TiltX | SampleValue::TiltY | SampleValue::Rotation;

// 0.1 mm per pixel: figures in mm are the pixels divided by ten.
PenFigures Pens() {
    PenFigures pens;
    pens.SetScale(ScaleFromDpi(254, 254));
    return pens;
}

TouchSample Pen(int64_t t, double x, double y, uint32_t pointerFlags, uint32_t pressure = 0,
                uint32_t id = 3) {
    TouchSample s = diagtest::Sample(t, id, x, y, TouchFlagsOfPointer(pointerFlags, true, false));
    s.channel = InputChannel::PointerFrames;
    s.pen = true;
    s.pointerFlags = pointerFlags;
    s.reported = kAllValues;
    s.pressure = pressure;
    return s;
}

// A contact of `reports` reports every periodUs from t0: touch-down, moves, and a lift whose
// pressure is liftPressure. pressure(i) and x(i) give each report's values.
int64_t Stroke(
    PenFigures& pens, int64_t t0, int reports, int64_t periodUs,
    const std::function<uint32_t(int)>& pressure,
    const std::function<double(int)>& x = [](int) { return 500.0; }, uint32_t liftPressure = 0) {
    for (int i = 0; i < reports; ++i) {
        pens.Add(Pen(t0 + i * periodUs, x(i), 400, i == 0 ? kDown : kMove, pressure(i)));
    }
    const int64_t end = t0 + reports * periodUs;
    pens.Add(Pen(end, x(reports - 1), 400, kUp, liftPressure));
    return end;
}

// A pen hovers, touches down, moves, lifts and hovers again; a second stroke is canceled. Each
// touch-down is one contact; hovering belongs to none.
TEST(PenFigures, ContactsFromTouchDownToLiftAndHoveringApart) {
    PenFigures pens = Pens();
    pens.Add(Pen(0, 100, 300, kHover));
    pens.Add(Pen(5000, 100, 300, kDown));
    pens.Add(Pen(10000, 120, 300, kMove));
    pens.Add(Pen(15000, 140, 300, kUp));
    pens.Add(Pen(20000, 150, 300, kHover));
    pens.Add(Pen(25000, 150, 300, kDown));
    pens.Add(Pen(30000, 150, 300, Canceled | Up));
    EXPECT_EQ(pens.ContactCount(), 2);
    EXPECT_EQ(pens.InputCount(), 7);
    EXPECT_EQ(pens.HoverInputs(), 2);
    EXPECT_TRUE(pens.HoverSeen());
    EXPECT_FALSE(pens.TipNeverInContact());
    const std::vector<ContactFigures> list = pens.List();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].end, ContactEnd::Lifted);
    EXPECT_EQ(list[0].reports, 3);
    EXPECT_EQ(list[0].clientX, 140);
    EXPECT_NE(list[0].flags & TouchFlag::Pen, 0u);
    ASSERT_TRUE(list[0].positionMm);
    EXPECT_NEAR(list[0].positionMm->x, 14.0, 1e-9);
    EXPECT_EQ(list[1].end, ContactEnd::Canceled);
    EXPECT_FALSE(pens.InRangeAt(30000));
    // In contact without a touch-down: a lost down must not hide the contact. A pen that then
    // hovers without its lift lifted all the same, its up lost.
    pens.Add(Pen(40000, 200, 300, kMove));
    EXPECT_EQ(pens.ContactCount(), 3);
    EXPECT_FALSE(pens.List().back().Ended());
    pens.Add(Pen(45000, 200, 300, kHover));
    EXPECT_EQ(pens.List().back().end, ContactEnd::LiftLost);
    // Another pen id takes the place of the one followed.
    pens.Add(Pen(50000, 200, 300, kDown, 0, 3));
    pens.Add(Pen(55000, 600, 300, kDown, 0, 4));
    ASSERT_EQ(pens.List().size(), 5u);
    EXPECT_EQ(pens.List()[3].end, ContactEnd::LiftLost);
    EXPECT_EQ(pens.LatestContact()->id, 4u);
}

// What the pen reports now, the ranges over the session, its buttons by name, and whether it
// is in range: a hovering pen stands for kPenShownUs after its last report, one in contact
// until it lifts.
TEST(PenFigures, LatestValuesRangesAndButtons) {
    PenFigures pens = Pens();
    TouchSample hover = Pen(0, 800, 500, kHover);
    hover.tiltX = -40;
    hover.tiltY = 10;
    hover.rotation = 350;
    hover.penFlags = PenFlag::Inverted | PenFlag::Eraser;
    pens.Add(hover);
    TouchSample touch = Pen(10000, 810, 500, kDown, 700);
    touch.tiltX = 30;
    touch.tiltY = 15;
    touch.rotation = 90;
    touch.penFlags = PenFlag::Barrel;
    touch.reported = SampleValue::Pressure | SampleValue::TiltX | SampleValue::Rotation;
    pens.Add(touch);
    const PenState& now = *pens.Latest();
    EXPECT_TRUE(now.inRange);
    EXPECT_TRUE(now.inContact);
    EXPECT_EQ(now.Value(PenValue::Pressure), 700);
    EXPECT_FALSE(now.Reported(PenValue::TiltY));
    EXPECT_EQ(pens.Range(PenValue::TiltX)->low, -40);
    EXPECT_EQ(pens.Range(PenValue::TiltX)->high, 30);
    EXPECT_EQ(pens.Range(PenValue::TiltY)->high, 10); // not reported in contact
    EXPECT_EQ(pens.Range(PenValue::Rotation)->low, 90);
    EXPECT_EQ(pens.Range(PenValue::Pressure)->low, 0);
    EXPECT_EQ(pens.PressureInContact()->low, 700);
    EXPECT_EQ(pens.PenFlagsSeen(), PenFlag::Barrel | PenFlag::Inverted | PenFlag::Eraser);
    EXPECT_TRUE(pens.InRangeAt(10000 + 5 * kPenShownUs));
    pens.Add(Pen(20000, 810, 500, kUp));
    pens.Add(Pen(30000, 812, 500, kHover));
    EXPECT_TRUE(pens.InRangeAt(30000 + kPenShownUs));
    EXPECT_FALSE(pens.InRangeAt(30001 + kPenShownUs));
    // Leaving range, as the system may say it.
    pens.Add(Pen(40000, 812, 500, Update));
    EXPECT_FALSE(pens.InRangeAt(40000));
}

// Only hovering: the tip never reported contact, and every figure of a contact is not tested.
TEST(PenFigures, ATipThatNeverTouchesIsNamed) {
    PenFigures pens = Pens();
    for (int i = 0; i < 600; ++i) {
        pens.Add(Pen(i * 5000LL, 800 + (i % 2), 500, kHover));
    }
    EXPECT_TRUE(pens.TipNeverInContact());
    EXPECT_EQ(pens.ContactCount(), 0);
    EXPECT_EQ(pens.LatestContact(), nullptr);
    EXPECT_FALSE(pens.WorstJitterMm());
    ASSERT_TRUE(pens.WorstHoverJitterMm());
    EXPECT_NEAR(*pens.WorstHoverJitterMm(), 0.05, 0.01);
    EXPECT_EQ(JudgeSweep(pens.Sweep()), Verdict::NotTested);
    EXPECT_EQ(JudgeLiftsAtZero(pens.Sweep()), Verdict::NotTested);
}

// The rate of each contact in time with the allowance of its times: its longest gap at most one
// period of 133 Hz plus the allowance.
TEST(PenFigures, ReportRateAgainstTheFloorOf133Hz) {
    struct Case {
        const char* name;
        int64_t periodUs;
        int reports;
        int64_t resolutionUs;
        int lost; // reports lost after the twentieth
        Verdict verdict;
    } cases[] = {
        {"133 Hz", 7518, 40, 0, 0, Verdict::Pass},
        {"125 Hz", 8000, 40, 0, 0, Verdict::Fail},
        {"300 Hz, one report lost", 3333, 40, 0, 1, Verdict::Pass},
        {"200 Hz, one report lost", 5000, 40, 0, 1, Verdict::Fail},
        {"131.6 Hz on times 1 ms coarse", 7600, 40, 1000, 0, Verdict::Pass},
        {"four reports", 5000, 3, 0, 0, Verdict::NotTested},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PenFigures pens = Pens();
        for (int i = 0; i <= c.reports; ++i) {
            if (i > 20 && i <= 20 + c.lost) {
                continue;
            }
            TouchSample s = Pen(i * c.periodUs, 500, 400,
                                i == 0           ? kDown
                                : i == c.reports ? kUp
                                                 : kMove,
                                300);
            s.timeResolutionUs = c.resolutionUs;
            pens.Add(s);
        }
        const ContactFigures* contact = pens.LatestContact();
        ASSERT_NE(contact, nullptr);
        EXPECT_EQ(contact->end, ContactEnd::Lifted);
        EXPECT_EQ(JudgePenRate(*contact), c.verdict);
        const std::optional<ContactFigures> witness = RateWitness(pens.List(), 0, JudgePenRate);
        EXPECT_EQ(witness.has_value(), c.verdict != Verdict::NotTested);
    }
}

// Stationary jitter by the touch figures' rules: rested seconds with the trend taken out, the
// first one after touch-down (or after coming into range) settling; in contact against 0.3 mm,
// hovering against 0.5 mm.
TEST(PenFigures, StationaryJitterInContactAndHovering) {
    struct Case {
        const char* name;
        bool hovering;
        double wobbleMm;    // every other report this far to the right
        double creepMmPerS; // a slow slide the trend takes out
        int64_t durationUs;
        std::optional<double> jitterMm;
        Verdict verdict;
    } cases[] = {
        {"resting tip", false, 0.2, 0, 3000000, 0.1, Verdict::Pass},
        {"trembling tip", false, 0.7, 0, 3000000, 0.35, Verdict::Fail},
        {"creeping tip", false, 0.2, 0.4, 3000000, 0.1, Verdict::Pass},
        {"settling only", false, 0.2, 0, 1900000, std::nullopt, Verdict::NotTested},
        {"hovering", true, 0.8, 0, 3000000, 0.4, Verdict::Pass},
        {"hovering, trembling", true, 1.4, 0, 3000000, 0.7, Verdict::Fail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PenFigures pens = Pens();
        const int64_t periodUs = 5000;
        const int reports = static_cast<int>(c.durationUs / periodUs);
        for (int i = 0; i < reports; ++i) {
            const double s = i * periodUs / 1e6;
            const double x = 500 + 10 * (c.creepMmPerS * s + (i % 2 ? c.wobbleMm : 0));
            const uint32_t flags = c.hovering ? kHover : (i ? kMove : kDown);
            pens.Add(Pen(i * periodUs, x, 400, flags, 400));
        }
        const std::optional<double> jitter =
            c.hovering ? pens.WorstHoverJitterMm() : pens.WorstJitterMm();
        ASSERT_EQ(jitter.has_value(), c.jitterMm.has_value());
        if (jitter) {
            EXPECT_NEAR(*jitter, *c.jitterMm, 0.02);
        }
        EXPECT_EQ(JudgeAtMost(jitter, c.hovering ? PenBar::kHoverJitterMm : PenBar::kJitterMm),
                  c.verdict);
        EXPECT_FALSE(c.hovering ? pens.WorstJitterMm() : pens.WorstHoverJitterMm());
    }
}

// The pressure sweep, pressed at 200 Hz: a smooth or stepped rise passes once it covered half
// the range slowly; a skipped band while the pressure rose slowly fails, and so does a level that
// never moves; a fast press is no sweep.
TEST(PenFigures, PressureSweep) {
    const auto slope = [](double levelsPerS, int from) {
        return [=](int i) {
            return static_cast<uint32_t>(std::min(1024.0, from + levelsPerS * i * 0.005));
        };
    };
    struct Case {
        const char* name;
        int reports;
        std::function<uint32_t(int)> pressure;
        int largestStepAtLeast;
        int largestStepAtMost;
        std::optional<uint32_t> stuckAt;
        Verdict verdict;
    } cases[] = {
        {"slow smooth rise over 5 s", 1000, slope(205, 0), 1, 2, std::nullopt, Verdict::Pass},
        {"steps of 40 every 150 ms", 800, [](int i) { return uint32_t(40 * (i / 30)); }, 40, 40,
         std::nullopt, Verdict::Pass},
        {"steps of 80 every 150 ms", 400,
         [](int i) { return uint32_t(std::min(80 * (i / 30), 1000)); }, 80, 80, std::nullopt,
         Verdict::Fail},
        {"a dead band from 300 to 450", 1000,
         [](int i) {
             // Slowly to 300 in 1.5 s, held for 0.5 s while the force grows, then 450 and on.
             return i < 300   ? uint32_t(i)
                    : i < 400 ? 300u
                              : uint32_t(std::min(450 + (i - 400), 1024));
         },
         150, 150, std::nullopt, Verdict::Fail},
        {"a quick press after a light touch", 300,
         [](int i) { return i < 60 ? 50u : uint32_t(std::min(50 + 60 * (i - 59), 1024)); }, 0, 0,
         std::nullopt, Verdict::NotTested},
        {"stuck at 512", 300, [](int) { return 512u; }, 0, 0, 512u, Verdict::Fail},
        {"512 for half a second", 100, [](int) { return 512u; }, 0, 0, std::nullopt,
         Verdict::NotTested},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PenFigures pens = Pens();
        Stroke(pens, 0, c.reports, 5000, c.pressure);
        const PressureSweep sweep = pens.Sweep();
        EXPECT_GE(sweep.largestStep, c.largestStepAtLeast);
        EXPECT_LE(sweep.largestStep, c.largestStepAtMost);
        EXPECT_EQ(sweep.stuckAt, c.stuckAt);
        EXPECT_EQ(JudgeSweep(sweep), c.verdict);
    }
    // Levels are counted once each, the slow rise over the levels it crossed.
    PenFigures pens = Pens();
    Stroke(pens, 0, 800, 5000, [](int i) { return uint32_t(40 * (i / 30)); });
    EXPECT_EQ(pens.Sweep().levels, 27); // 0, 40, ..., 1000, and 1040 taken as 1024
    EXPECT_GT(pens.Sweep().risenSlowly, 512);
}

// Back to a pressure of 0 at every lift; a pen that reports no pressure is not judged.
TEST(PenFigures, PressureBackToZeroAtLift) {
    const auto press = [](int) { return 600u; };
    PenFigures pens = Pens();
    int64_t t = Stroke(pens, 0, 20, 5000, press);
    EXPECT_EQ(JudgeLiftsAtZero(pens.Sweep()), Verdict::Pass);
    t = Stroke(
        pens, t + 100000, 20, 5000, press, [](int) { return 500.0; }, 40);
    const PressureSweep sweep = pens.Sweep();
    EXPECT_EQ(sweep.lifts, 2);
    EXPECT_EQ(sweep.liftsAtZero, 1);
    EXPECT_EQ(JudgeLiftsAtZero(sweep), Verdict::Fail);

    PenFigures silent = Pens();
    for (int i = 0; i < 5; ++i) {
        TouchSample s = Pen(i * 5000LL, 500, 400, i == 0 ? kDown : i == 4 ? kUp : kMove, 0);
        s.reported = 0;
        silent.Add(s);
    }
    EXPECT_EQ(silent.Sweep().lifts, 0);
    EXPECT_EQ(silent.Sweep().levels, 0);
    EXPECT_EQ(JudgeLiftsAtZero(silent.Sweep()), Verdict::NotTested);
}

ReadoutContext Context(const PenFigures& pens, int64_t nowUs) {
    ReadoutContext c;
    c.width = 1920;
    c.height = 1080;
    c.lineHeight = 20;
    c.nowUs = nowUs;
    c.pens = &pens;
    return c;
}

const ReadoutLine* LineStarting(const Readout& r, const std::string& start) {
    for (const ReadoutLine& line : r.lines) {
        if (Narrow(line.Text()).rfind(start, 0) == 0) {
            return &line;
        }
    }
    return nullptr;
}

// The readout's pen block, each judged figure with its bar and verdict and red where it fails,
// and the cross-hair: hollow while hovering, filled in contact and the larger the harder.
TEST(PenFigures, TheReadoutsBlockAndCrossHair) {
    TouchStatistics touch;
    PenFigures pens = Pens();
    EXPECT_EQ(BuildReadout(touch, Context(pens, 0), diagtest::English()).lines.size(),
              BuildReadout(touch, ReadoutContext{}, diagtest::English()).lines.size());
    // Two and a half seconds of hover, then a contact at 125 Hz pressing up to 980.
    int64_t t = 0;
    for (; t < 2500000; t += 5000) {
        pens.Add(Pen(t, 800 + (t / 5000 % 2), 500, kHover));
    }
    for (int i = 0; i < 50; ++i, t += 8000) {
        TouchSample s = Pen(t, 810, 500, i ? kMove : kDown, 20 * i);
        s.tiltX = -20;
        s.tiltY = 15;
        s.rotation = 90;
        s.penFlags = PenFlag::Barrel;
        pens.Add(s);
    }
    t -= 8000;
    const Readout r = BuildReadout(touch, Context(pens, t), diagtest::English());
    const std::vector<std::string> texts = LineTexts(r.lines);
    const auto has = [&](const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    };
    EXPECT_TRUE(has("#3 at 810, 500 px (81.0, 50.0 mm) pen: in contact, BARREL"));
    EXPECT_TRUE(has("pressure 980 (0...980), tiltX -20deg, tiltY 15deg, rotation 90deg   "
                    "hover seen"));
    EXPECT_TRUE(has("#3: 125.0 Hz mean, 125.0 Hz worst (bar >= 133 Hz) FAIL"));
    EXPECT_TRUE(has("in contact: jitter - mm (bar <= 0.3 mm) NOT TESTED   "
                    "hovering: jitter 0.05 mm (bar <= 0.5 mm) PASS"));
    EXPECT_TRUE(has("back to 0 at lift: 0 of 0 NOT TESTED"));
    EXPECT_TRUE(has("Press the tip slowly from light to hard (about 5 s), then lift"));
    const ReadoutLine* rate = LineStarting(r, "#3: ");
    ASSERT_NE(rate, nullptr);
    EXPECT_TRUE(rate->AnyBad());
    const ReadoutLine* jitter = LineStarting(r, "in contact: jitter");
    ASSERT_NE(jitter, nullptr);
    EXPECT_FALSE(jitter->AnyBad());
    // Below the session's lines, at the left margin.
    EXPECT_EQ(rate->x, kReadoutMargin);
    EXPECT_GT(rate->y, r.header.back().y);
    ASSERT_TRUE(r.penMark);
    EXPECT_EQ(r.penMark->x, 810);
    EXPECT_TRUE(r.penMark->filled);
    EXPECT_EQ(r.penMark->arm, kPenMarkArm + (kPenMarkMaxArm - kPenMarkArm) * 980 / 1024);

    pens.Add(Pen(t + 8000, 812, 500, kUp));
    pens.Add(Pen(t + 16000, 812, 500, kHover));
    const Readout hovering = BuildReadout(touch, Context(pens, t + 16000), diagtest::English());
    ASSERT_TRUE(hovering.penMark);
    EXPECT_FALSE(hovering.penMark->filled);
    EXPECT_EQ(hovering.penMark->arm, kPenMarkArm);
    EXPECT_NE(LineStarting(hovering, "#3 at 812, 500 px (81.2, 50.0 mm) pen: hovering"), nullptr);
    EXPECT_NE(LineStarting(hovering, "back to 0 at lift: 1 of 1 PASS"), nullptr);
    // Silent longer than a hovering pen stands for: out of range, no cross-hair.
    const Readout gone =
        BuildReadout(touch, Context(pens, t + 16000 + kPenShownUs + 1), diagtest::English());
    EXPECT_FALSE(gone.penMark);
    EXPECT_NE(LineStarting(gone, "#3 at 812, 500 px (81.2, 50.0 mm) pen: out of range"), nullptr);
}

// The report's pen section: the ranges reported, the buttons seen, each figure with its bar and
// verdict, NOT TESTED where the session never produced it; a tip that never touched is named.
TEST(PenFigures, TheReportsPenSection) {
    PenFigures hoverOnly = Pens();
    for (int i = 0; i < 100; ++i) {
        hoverOnly.Add(Pen(i * 5000LL, 800, 500, kHover));
    }
    const ReportSection only = PenReportSection(hoverOnly, diagtest::English());
    std::vector<std::string> lines;
    for (const std::u16string& line : only.lines) {
        lines.push_back(Narrow(line));
    }
    EXPECT_EQ(Narrow(only.title), "Pen");
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "pressure 0 (-), tiltX 0deg, tiltY 0deg, rotation 0deg",
                         "hover seen",
                         "the tip never reported contact: hover only",
                         "- Hz mean, - Hz worst (bar >= 133 Hz) NOT TESTED",
                         "in contact: jitter - mm (bar <= 0.3 mm) NOT TESTED",
                         "hovering: jitter - mm (bar <= 0.5 mm) NOT TESTED",
                         "pressure sweep: 0 levels, rose slowly over 0 %, largest step 0.0 % "
                         "(bar <= 5 %) NOT TESTED",
                         "back to 0 at lift: 0 of 0 NOT TESTED",
                     }));

    // A slow sweep at 200 Hz with the eraser end, then a contact whose pressure stuck.
    PenFigures pens = Pens();
    TouchSample erasing = Pen(0, 500, 400, kHover);
    erasing.penFlags = PenFlag::Eraser | PenFlag::Inverted;
    pens.Add(erasing);
    Stroke(pens, 10000, 1000, 5000, [](int i) { return uint32_t(i * 1024 / 1000); });
    const ReportSection section = PenReportSection(pens, diagtest::English());
    lines.clear();
    for (const std::u16string& line : section.lines) {
        lines.push_back(Narrow(line));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "pressure 0...1022 (0...1022), tiltX 0deg, tiltY 0deg, rotation 0deg",
                         "INVERTED|ERASER",
                         "hover seen",
                         "#3: 200.0 Hz mean, 200.0 Hz worst (bar >= 133 Hz) PASS",
                         "in contact: jitter 0.00 mm (bar <= 0.3 mm) PASS",
                         "hovering: jitter - mm (bar <= 0.5 mm) NOT TESTED",
                         // Judged from 100 ms after touch-down (level 20) to 100 ms before the
                         // last report in contact (1002): 983 of 1025 levels; steps of 1.024.
                         "pressure sweep: 1000 levels, rose slowly over 96 %, largest step 0.2 % "
                         "(bar <= 5 %) PASS",
                         "back to 0 at lift: 1 of 1 PASS",
                     }));
}

} // namespace
