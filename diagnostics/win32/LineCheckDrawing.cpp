#include "diagnostics/win32/LineCheckDrawing.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "diagnostics/CheckStrings.h"
#include "diagnostics/TextPattern.h"
#include "diagnostics/win32/CheckDrawing.h"
#include "diagnostics/win32/CheckPicture.h"
#include "platform/Gdi.h"

using namespace CheckPicture;

namespace {

POINT ToPoint(double x, double y) {
    return {static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
}

void DrawPath(HDC dc, const std::vector<POINT>& path, int penWidth, COLORREF colour) {
    if (path.size() < 2) {
        return;
    }
    ScopedGdiObject<HPEN> pen(CreatePen(PS_SOLID, penWidth, colour));
    ScopedSelect selected(dc, pen.Get());
    Polyline(dc, path.data(), static_cast<int>(path.size()));
}

void DrawSegment(HDC dc, Point2 from, Point2 to, int penWidth, COLORREF colour) {
    DrawPath(dc, {ToPoint(from.x, from.y), ToPoint(to.x, to.y)}, penWidth, colour);
}

// Where a line's label stands: a point along its marks, a line high toward the screen's
// middle, so the labels of the lines through the centre keep apart and the edge lines' stay in.
Point2 LabelAt(const LineMarks& marks, int index, int width, int height, int textHeight) {
    constexpr double kAlong[LineCheck::kLineCount] = {0.25, 0.75, 0.62, 0.38, 0.5, 0.5, 0.5, 0.5};
    const double f = kAlong[index % LineCheck::kLineCount];
    Point2 p{marks.from.x + (marks.to.x - marks.from.x) * f,
             marks.from.y + (marks.to.y - marks.from.y) * f};
    const double dx = width / 2.0 - p.x;
    const double dy = height / 2.0 - p.y;
    const double length = std::hypot(dx, dy);
    if (length > textHeight * 2) {
        p.x += dx / length * textHeight * 2;
        p.y += dy / length * textHeight * 2;
    } else {
        p.y -= textHeight;
    }
    return p;
}

// A line done: the points as drawn, the fitted line and the deviations beyond their bars, ten
// times as long.
void DrawResult(HDC dc, const LineCheck& check, const LineResult& result) {
    // The fitted line wide, the points drawn over it thin: both show even on a straight line.
    DrawSegment(dc, result.fitFrom, result.fitTo, 3,
                result.withinBar ? CheckColour::WithinBar : CheckColour::BeyondBar);
    std::vector<POINT> drawn;
    drawn.reserve(result.points.size());
    for (const LinePoint& p : result.points) {
        drawn.push_back(ToPoint(p.x, p.y));
    }
    DrawPath(dc, drawn, 1, CheckColour::Dot);
    // Each run of points beyond their bars, moved away from the fitted line to ten times their
    // distance from it.
    std::vector<POINT> run;
    const auto flush = [&] {
        DrawPath(dc, run, 2, CheckColour::BeyondBar);
        run.clear();
    };
    for (const LinePoint& p : result.points) {
        if (std::fabs(p.deviation) <= check.Bar(p.nearEdge)) {
            flush();
            continue;
        }
        const double d =
            (p.x - result.fitFrom.x) * result.normal.x + (p.y - result.fitFrom.y) * result.normal.y;
        const double grow = (kDeviationScale - 1) * d;
        const POINT moved = ToPoint(p.x + result.normal.x * grow, p.y + result.normal.y * grow);
        if (run.empty()) {
            // The run starts on the fitted line, so it reads as a swelling of it.
            run.push_back(ToPoint(p.x - result.normal.x * d, p.y - result.normal.y * d));
        }
        run.push_back(moved);
    }
    flush();
}

} // namespace

int LineMarkRadius(int width) {
    return std::max(10, width / 96);
}

void DrawLineCheck(HDC dc, int width, int height, const LineCheck& check, CheckLookup lookup) {
    using namespace CheckText;
    Fill(dc, RECT{0, 0, width, height}, CheckColour::Background);
    const std::vector<LineMarks>& lines = check.Lines();
    if (lines.empty()) {
        return;
    }
    const int textHeight = TextHeight(width);
    const int margin = 30;
    ScopedSelect selectedFont(dc, FontOf(textHeight));
    const std::u16string unit = UnitText(check.InMillimetres(), lookup);
    for (size_t i = 0; i < check.Results().size(); ++i) {
        DrawResult(dc, check, check.Results()[i]);
    }

    if (!check.Done()) {
        const LineMarks& marks = lines[check.Current()];
        DrawSegment(dc, marks.from, marks.to, 1, CheckColour::GridLine);
        const int ring = LineMarkRadius(width);
        {
            ScopedGdiObject<HPEN> pen(CreatePen(PS_SOLID, 2, CheckColour::Crosshair));
            ScopedSelect selectedPen(dc, pen.Get());
            ScopedSelect selectedBrush(dc, GetStockObject(NULL_BRUSH));
            const POINT start = ToPoint(marks.from.x, marks.from.y);
            Ellipse(dc, start.x - ring, start.y - ring, start.x + ring + 1, start.y + ring + 1);
        }
        const POINT end = ToPoint(marks.to.x, marks.to.y);
        DrawCrosshair(dc, end.x, end.y, ring, CheckColour::Crosshair);
        for (const std::vector<Point2>& stroke : check.LiveStrokes()) {
            std::vector<POINT> path;
            for (const Point2& p : stroke) {
                path.push_back(ToPoint(p.x, p.y));
            }
            DrawPath(dc, path, 2, CheckColour::Dot);
        }

        std::vector<std::pair<std::u16string, COLORREF>> texts;
        texts.push_back(
            {FormatPattern(CheckTextOf(lookup, LinePrompt), {FormatInteger(check.Current() + 1),
                                                             FormatInteger(LineCheck::kLineCount)}),
             CheckColour::Text});
        if (check.LastRefusal()) {
            texts.push_back({LineRefusalLine(check, lookup), CheckColour::BeyondBar});
        }
        if (!check.InMillimetres()) {
            texts.push_back({CheckTextOf(lookup, NoPhysicalSize), CheckColour::Text});
        }
        // The texts stand at the top unless the line runs there; then they move to the middle.
        const int block = static_cast<int>(texts.size() + 1) * textHeight * 5 / 2;
        int top = margin;
        if (std::max(marks.from.y, marks.to.y) < margin + block) {
            top = height / 2 - block / 2;
        }
        for (const auto& [text, colour] : texts) {
            top +=
                DrawShadowed(dc, text, RECT{margin, top, width - margin, height}, kCentred, colour);
        }
        return;
    }

    for (size_t i = 0; i < lines.size(); ++i) {
        const LineResult& result = check.Results()[i];
        const Point2 at = LabelAt(lines[i], static_cast<int>(i), width, height, textHeight);
        // A box about the label's width, kept inside the client area.
        const int half = textHeight * 4;
        const int x =
            std::clamp(static_cast<int>(at.x), half + 4, std::max(half + 4, width - half - 4));
        const int y = static_cast<int>(at.y);
        DrawShadowed(dc, FormatFixed(result.largest, check.InMillimetres() ? 2 : 1) + u" " + unit,
                     RECT{x - half, y - textHeight / 2, x + half, y + textHeight},
                     DT_CENTER | DT_SINGLELINE | DT_NOPREFIX,
                     result.withinBar ? CheckColour::WithinBar : CheckColour::BeyondBar);
    }
    // The summary in the lower half, where only the vertical line crosses.
    const LineSummary summary = check.Summary();
    int top = height * 11 / 16;
    top +=
        DrawShadowed(dc, LineSummaryLine(check, lookup), RECT{margin, top, width - margin, height},
                     kCentred, summary.pass ? CheckColour::WithinBar : CheckColour::BeyondBar);
    if (!check.InMillimetres()) {
        DrawShadowed(dc, CheckTextOf(lookup, NoPhysicalSize),
                     RECT{margin, top, width - margin, height}, kCentred, CheckColour::Text);
    }
}
