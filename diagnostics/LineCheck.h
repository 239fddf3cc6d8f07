#pragma once
// The line check: eight lines, one at a time, each shown as a start mark and an end mark: the two
// diagonals, a horizontal and a vertical through the centre, and one along each edge, 2 mm inside
// it (within the 3.5 mm edge band). The user lays a ruler on the marks and draws along it in one
// stroke. At the lift the stroke's points get a best-fit straight line, and the largest distance
// of a point from it is judged: 1 mm, or 2 mm for points within 3.5 mm of an edge of the screen
// (not of the window). A stroke that strays more than 15 mm from the marked line, or covers less
// than half of it, is refused and the same line asked for again; only the current line counts.
//
// The lift's own report is left out, as the accuracy check leaves it: a finger leaving the glass
// moves. Without a physical size distances are taken at a nominal 96 pixels per inch and given
// in pixels: an estimate, which the check says on screen and in the report.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/CheckSection.h"
#include "diagnostics/PhysicalScale.h"
#include "diagnostics/ScreenFrame.h"
#include "diagnostics/TouchSample.h"
#include "diagnostics/TouchStatistics.h"

struct LineMarks {
    Point2 from; // client pixels
    Point2 to;
};

// Distances are in millimetres when the check has a physical size, in pixels otherwise.
struct LinePoint {
    float x = 0; // client pixels
    float y = 0;
    float deviation = 0; // from the fitted line, signed: positive to the fitted line's left
    bool nearEdge = false;
};

struct LineResult {
    std::vector<LinePoint> points; // the stroke's points, at most kStrokePointCapacity + 1
    Point2 fitFrom;                // the fitted line over the stroke's extent, client pixels
    Point2 fitTo;
    Point2 normal; // the fitted line's unit normal in client pixels, toward positive deviations
    double innerLargest = 0;           // points away from the edges
    std::optional<double> edgeLargest; // points near an edge, when there are any
    double largest = 0;                // every point
    bool withinBar = false;
};

struct LineRefusal {
    double stray = 0;    // the farthest point from the marked line
    double coverage = 0; // of the marked line, 0 to 1
};

struct LineSummary {
    int drawn = 0;
    double largest = 0;
    int largestLine = -1; // 0-based; -1 while none is drawn
    bool complete = false;
    bool pass = false; // complete, every line within its bars
};

class LineCheck {
  public:
    static constexpr int kLineCount = 8;
    static constexpr double kInsetMm = 2.0;
    static constexpr double kStrayMm = 15.0;
    static constexpr double kMinCoverage = 0.5;
    static constexpr double kNominalDpi = 96.0;

    LineCheck() = default; // no lines
    // frame: where the client area stands on its monitor (default: it is the whole screen).
    LineCheck(int width, int height, const PhysicalScale& scale, ScreenFrame frame = {});

    // Unusable samples (SampleUsable) are left out; a stroke the system canceled is not judged.
    void Feed(const TouchSample& sample);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool InMillimetres() const { return known_; }
    // The physical scale, or the nominal one the distances are taken at without it.
    const PhysicalScale& Scale() const { return work_; }
    const std::vector<LineMarks>& Lines() const { return lines_; }
    // One per line done, in line order.
    const std::vector<LineResult>& Results() const { return results_; }
    // The line asked for now; equals the line count once done.
    int Current() const { return static_cast<int>(results_.size()); }
    bool Done() const { return !lines_.empty() && results_.size() == lines_.size(); }
    // The strokes being drawn now, in client pixels, for the picture.
    std::vector<std::vector<Point2>> LiveStrokes() const;
    // Why the last stroke was refused; nothing once one was taken.
    const std::optional<LineRefusal>& LastRefusal() const { return lastRefusal_; }
    LineSummary Summary() const;
    // The bar of a point, and millimetres, in the check's unit.
    double Bar(bool nearEdge) const;
    double Units(double mm) const;

  private:
    struct Contact {
        uint32_t id = 0;
        StrokeFit stroke;         // screen millimetres
        double stray = 0;         // millimetres from the marked line
        std::optional<double> lo; // extent along the marked line, millimetres from its start
        double hi = 0;
    };
    // The line asked for now, in screen millimetres.
    struct Marked {
        Point2 from;
        Point2 direction; // unit; zero for a line of no length
        double length = 0;
    };
    Marked CurrentMarks() const;
    Point2 ToScreenMm(double clientX, double clientY) const;
    Point2 ToClient(Point2 screenMm) const;
    void Follow(Contact& contact, const TouchSample& sample) const;
    void Judge(const Contact& contact);

    int width_ = 0;
    int height_ = 0;
    bool known_ = false;
    PhysicalScale work_;
    ScreenFrame frame_;
    std::vector<LineMarks> lines_;
    std::vector<LineResult> results_;
    std::vector<Contact> contacts_;
    std::optional<LineRefusal> lastRefusal_;
};

// "3 of 8 lines drawn, largest deviation 0.6 mm on line 2: PASS".
std::u16string LineSummaryLine(const LineCheck& check, CheckLookup lookup = LookupString);
// Why the last stroke was not taken; empty when it was.
std::u16string LineRefusalLine(const LineCheck& check, CheckLookup lookup = LookupString);
// The report section: each line drawn with its deviations and bars, the summary and the verdict.
CheckSection LineReport(const LineCheck& check, CheckLookup lookup = LookupString);
