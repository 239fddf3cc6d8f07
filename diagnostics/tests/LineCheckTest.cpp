#include "diagnostics/LineCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "diagnostics/tests/CheckTestTexts.h"

namespace {

// 1920 x 1080 pixels at 0.1 mm a pixel: 192 x 108 mm.
constexpr double kPxPerMm = 10;

LineCheck ScreenCheck(ScreenFrame frame = {}, int width = 1920, int height = 1080) {
    return LineCheck(width, height, ScaleFromDpi(254, 254), frame);
}

// One stroke along the current line: from `from` to `to` (0 and 1 are its marks), `across(u)`
// millimetres to the line's left at each point, a report every 0.5 mm.
struct Stroke {
    double from = 0;
    double to = 1;
    std::function<double(double u)> across = [](double) { return 0.0; };
    double shiftMm = 0; // the whole stroke beside the line
};

void Draw(LineCheck& check, const Stroke& stroke, uint32_t id = 1) {
    const LineMarks& marks = check.Lines()[std::min(check.Current(), LineCheck::kLineCount - 1)];
    const double dx = marks.to.x - marks.from.x;
    const double dy = marks.to.y - marks.from.y;
    const double length = std::hypot(dx, dy);
    const int count = std::max(2, static_cast<int>((stroke.to - stroke.from) * length / 5) + 1);
    TouchSample s;
    s.id = id;
    for (int i = 0; i <= count; ++i) {
        const double u =
            stroke.from + (stroke.to - stroke.from) * std::min(i, count - 1) / (count - 1);
        const double off = (stroke.across(u) + stroke.shiftMm) * kPxPerMm;
        s.timeUs = i * 8000LL;
        s.flags = i == 0 ? TouchFlag::Down : (i == count ? TouchFlag::Up : TouchFlag::Move);
        s.clientX = marks.from.x + dx * u + dy / length * off;
        s.clientY = marks.from.y + dy * u - dx / length * off;
        check.Feed(s);
    }
}

TEST(LineCheck, EightLinesWithTheEdgeLinesInsideTheEdgeBand) {
    const LineCheck check = ScreenCheck();
    ASSERT_EQ(check.Lines().size(), 8u);
    const struct {
        double x0, y0, x1, y1;
    } expected[] = {
        {20, 20, 1900, 1060}, {20, 1060, 1900, 20},   {20, 540, 1900, 540},   {960, 20, 960, 1060},
        {20, 20, 1900, 20},   {1900, 20, 1900, 1060}, {20, 1060, 1900, 1060}, {20, 20, 20, 1060},
    };
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE("line " + std::to_string(i + 1));
        EXPECT_NEAR(check.Lines()[i].from.x, expected[i].x0, 1e-9);
        EXPECT_NEAR(check.Lines()[i].from.y, expected[i].y0, 1e-9);
        EXPECT_NEAR(check.Lines()[i].to.x, expected[i].x1, 1e-9);
        EXPECT_NEAR(check.Lines()[i].to.y, expected[i].y1, 1e-9);
    }
    EXPECT_EQ(check.Current(), 0);
    EXPECT_FALSE(check.Done());
    EXPECT_TRUE(LineCheck().Lines().empty());
}

TEST(LineCheck, StraightBowedAndFreehandStrokesAreJudgedAgainstTheirBars) {
    struct Case {
        const char* name;
        int line;
        Stroke stroke;
        bool taken;
        double largest; // mm from the fitted line, or the stray when refused
        bool withinBar;
    } cases[] = {
        {"straight with 0.2 mm of noise",
         2,
         {0, 1, [](double u) { return std::sin(u * 700) > 0 ? 0.2 : -0.2; }},
         true,
         0.2,
         true},
        // A bow's best-fit line lies two thirds of the way to its top: the ends are two thirds
        // of the sag from it.
        {"bowed 2.25 mm through the centre: 1.5 mm",
         2,
         {0, 1, [](double u) { return 2.25 * (1 - (2 * u - 1) * (2 * u - 1)); }},
         true,
         1.5,
         false},
        {"bowed 1.2 mm on a diagonal: 0.8 mm",
         0,
         {0, 1, [](double u) { return 1.2 * (1 - (2 * u - 1) * (2 * u - 1)); }},
         true,
         0.8,
         true},
        // Along the top edge, 2 mm inside it: the ends stay within 3.5 mm of the edge and get
        // 2 mm; the middle, bowed away from the edge, 1 mm.
        {"bowed 2.25 mm away from the top edge: 1.5 mm at the ends passes there",
         4,
         {0, 1, [](double u) { return -2.25 * (1 - (2 * u - 1) * (2 * u - 1)); }},
         true,
         1.5,
         true},
        {"freehand, wandering 3 mm",
         3,
         {0, 1, [](double u) { return 3 * std::cos(u * 8 * 3.14159265358979); }},
         true,
         3,
         false},
        {"overshooting both marks a little is taken", 2, {-0.01, 1.01}, true, 0, true},
        {"20 mm beside the line is refused", 2, {0, 1, nullptr, 20}, false, 20, false},
        {"covering 40 % of the line is refused", 2, {0.3, 0.7}, false, 0, false},
        {"a tap is refused", 2, {0.5, 0.5}, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineCheck check = ScreenCheck();
        for (int i = 0; i < c.line; ++i) {
            Draw(check, {});
        }
        ASSERT_EQ(check.Current(), c.line);
        Stroke stroke = c.stroke;
        if (!stroke.across) {
            stroke.across = [](double) { return 0.0; };
        }
        Draw(check, stroke);
        EXPECT_EQ(check.LastRefusal().has_value(), !c.taken);
        if (!c.taken) {
            EXPECT_EQ(check.Current(), c.line);
            EXPECT_NEAR(check.LastRefusal()->stray, c.largest, 0.05);
            // The same line is asked again, and a good stroke then counts.
            Draw(check, {});
            EXPECT_FALSE(check.LastRefusal());
            EXPECT_EQ(check.Current(), c.line + 1);
            continue;
        }
        ASSERT_EQ(check.Current(), c.line + 1);
        const LineResult& result = check.Results().back();
        EXPECT_NEAR(result.largest, c.largest, 0.05);
        EXPECT_EQ(result.withinBar, c.withinBar);
        // Every point is kept for the picture, with its deviation and where it stands.
        EXPECT_GT(result.points.size(), 100u);
        for (const LinePoint& p : result.points) {
            EXPECT_LE(std::fabs(p.deviation), result.largest + 1e-6);
        }
    }
}

TEST(LineCheck, ACompleteRunGivesItsVerdictAndItsReport) {
    struct Case {
        const char* name;
        double bowMm; // of line 3
        CheckSection::Verdict verdict;
    } cases[] = {
        {"all straight", 0, CheckSection::Verdict::Pass},
        {"line 3 bowed 2.25 mm", 2.25, CheckSection::Verdict::Fail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineCheck check = ScreenCheck();
        EXPECT_EQ(LineReport(check, CheckTestText).verdict, CheckSection::Verdict::NotTested);
        for (int i = 0; i < LineCheck::kLineCount; ++i) {
            Stroke stroke;
            if (i == 2) {
                const double bow = c.bowMm;
                stroke.across = [bow](double u) { return bow * (1 - (2 * u - 1) * (2 * u - 1)); };
            }
            Draw(check, stroke, 10 + i);
            if (i == 3) {
                const CheckSection partial = LineReport(check, CheckTestText);
                EXPECT_EQ(partial.verdict, CheckSection::Verdict::NotTested);
                EXPECT_EQ(Narrow(partial.lines.back()).substr(0, 9), "4/8 lines");
            }
        }
        ASSERT_TRUE(check.Done());
        const CheckSection report = LineReport(check, CheckTestText);
        EXPECT_EQ(Narrow(report.title), "LINES");
        EXPECT_EQ(report.verdict, c.verdict);
        ASSERT_EQ(report.lines.size(), 9u);
        EXPECT_EQ(Narrow(report.lines[0]),
                  "l1 2.0, 2.0 mm -> 190.0, 106.0 mm: 0.00 mm bar 1.00 mm, edge 0.00 mm bar 2.00 "
                  "mm PASS");
        const std::string third = Narrow(report.lines[2]);
        EXPECT_EQ(third.rfind("l3 2.0, 54.0 mm -> 190.0, 54.0 mm: ", 0), 0u) << third;
        EXPECT_EQ(third.substr(third.size() - 4), c.bowMm > 0 ? "FAIL" : "PASS") << third;
        const std::string totals = Narrow(report.lines[8]);
        EXPECT_EQ(totals, c.bowMm > 0 ? "8/8 lines, max 1.50 mm on 3: FAIL"
                                      : "8/8 lines, max 0.00 mm on 1: PASS");
        // Strokes after the last line change nothing.
        Draw(check, {}, 30);
        EXPECT_EQ(check.Results().size(), 8u);
    }
}

// In the 800 x 600 frame in the middle of the screen no line lies near the screen's edges: a
// 1.5 mm deviation at the window's edge breaks the 1 mm bar.
TEST(LineCheck, EdgeBarsFollowTheScreensEdges) {
    for (const bool framed : {false, true}) {
        SCOPED_TRACE(framed ? "framed" : "full screen");
        LineCheck check = framed ? ScreenCheck({500, 300, 1920, 1080}, 784, 561) : ScreenCheck();
        for (int i = 0; i < 4; ++i) {
            Draw(check, {});
        }
        Draw(check, {0, 1, [](double u) { return -2.25 * (1 - (2 * u - 1) * (2 * u - 1)); }});
        ASSERT_EQ(check.Results().size(), 5u);
        EXPECT_EQ(check.Results().back().edgeLargest.has_value(), !framed);
        EXPECT_EQ(check.Results().back().withinBar, !framed);
    }
}

TEST(LineCheck, OnlyTheCurrentLineAndOneStrokePerContactCount) {
    LineCheck check = ScreenCheck();
    // A stroke along line 3 while line 1 is asked for strays far from it.
    Draw(check, {});
    ASSERT_EQ(check.Current(), 1);
    LineCheck other = ScreenCheck();
    TouchSample s;
    s.id = 5;
    for (int i = 0; i <= 100; ++i) {
        s.flags = i == 0 ? TouchFlag::Down : (i == 100 ? TouchFlag::Up : TouchFlag::Move);
        s.clientX = 20 + 18.8 * i;
        s.clientY = 540;
        other.Feed(s);
    }
    EXPECT_TRUE(other.LastRefusal());
    EXPECT_EQ(other.Current(), 0);
    // A touch-down for an id still held starts its stroke afresh: the first half is dropped.
    LineCheck reused = ScreenCheck();
    const LineMarks& line = reused.Lines()[0];
    s.id = 6;
    for (int i = 0; i <= 100; ++i) {
        s.flags =
            i == 0 || i == 60 ? TouchFlag::Down : (i == 100 ? TouchFlag::Up : TouchFlag::Move);
        s.clientX = line.from.x + (line.to.x - line.from.x) * i / 100.0;
        s.clientY = line.from.y + (line.to.y - line.from.y) * i / 100.0;
        reused.Feed(s);
    }
    ASSERT_TRUE(reused.LastRefusal());
    EXPECT_NEAR(reused.LastRefusal()->coverage, 0.39, 0.011);
    // Unusable samples are left out.
    s.flags = TouchFlag::Move;
    s.clientX = std::nan("");
    reused.Feed(s);
    EXPECT_EQ(reused.Current(), 0);
    // A stroke the system canceled is not judged: neither taken nor refused.
    LineCheck canceled = ScreenCheck();
    const LineMarks& first = canceled.Lines()[0];
    s.id = 7;
    for (int i = 0; i <= 100; ++i) {
        s.flags = i == 0 ? TouchFlag::Down
                         : (i == 100 ? TouchFlag::Up | TouchFlag::Canceled : TouchFlag::Move);
        s.clientX = first.from.x + (first.to.x - first.from.x) * i / 100.0;
        s.clientY = first.from.y + (first.to.y - first.from.y) * i / 100.0;
        canceled.Feed(s);
    }
    EXPECT_EQ(canceled.Current(), 0);
    EXPECT_FALSE(canceled.LastRefusal());
}

TEST(LineCheck, WithoutAPhysicalSizeItWorksInPixelsAtANominal96Dpi) {
    LineCheck check(1920, 1080, PhysicalScale{});
    EXPECT_FALSE(check.InMillimetres());
    const double inset = 2 * 96 / 25.4;
    EXPECT_NEAR(check.Lines()[0].from.x, inset, 1e-9);
    // A stroke 5 px off in its middle: 5 px is 1.3 mm at 96 DPI, beyond the 1 mm (3.8 px) bar.
    const LineMarks& line = check.Lines()[0];
    TouchSample s;
    s.id = 1;
    for (int i = 0; i <= 200; ++i) {
        s.flags = i == 0 ? TouchFlag::Down : (i == 200 ? TouchFlag::Up : TouchFlag::Move);
        s.clientX = line.from.x + (line.to.x - line.from.x) * i / 200.0;
        s.clientY = line.from.y + (line.to.y - line.from.y) * i / 200.0 + (i == 100 ? 5 : 0);
        check.Feed(s);
    }
    ASSERT_EQ(check.Results().size(), 1u);
    const double dx = 1920 - 2 * inset;
    const double dy = 1080 - 2 * inset;
    EXPECT_NEAR(check.Results()[0].largest, 5 * dx / std::hypot(dx, dy), 0.05);
    EXPECT_FALSE(check.Results()[0].withinBar);
    EXPECT_NEAR(check.Bar(false), 96 / 25.4, 1e-9);
    const CheckSection report = LineReport(check, CheckTestText);
    ASSERT_EQ(report.lines.size(), 3u);
    EXPECT_EQ(Narrow(report.lines[0]), "no size");
    EXPECT_EQ(
        Narrow(report.lines[1]).rfind("l1 7.6, 7.6 px -> 1912.4, 1072.4 px: 4.3 px bar 3.8 px", 0),
        0u)
        << Narrow(report.lines[1]);
}

} // namespace
