/*
 * Tests the untouched-cell report for a coverage grid. Touched builds a grid by feeding one touch
 * per cell except those a predicate spares. The first test checks the per-row run lines against a
 * run limit. The second checks the area figure in pixels and in millimetres.
 */
#include "diagnostics/UntouchedCells.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "diagnostics/TextPattern.h"
#include "diagnostics/tests/CheckTestTexts.h"

namespace {

// 400 x 400 px without a physical size: a 7 px band around 19 cells of 20 or 21 px, 21 x 21
// cells.
CoverageGrid SmallGrid() {
    return CoverageGrid(400, 400, PhysicalScale{});
}

// The grid with every cell touched except those untouched(row, column) names.
CoverageGrid Touched(CoverageGrid grid, const std::function<bool(int, int)>& untouched) {
    for (int row = 0; row < grid.Rows(); ++row) {
        for (int column = 0; column < grid.Columns(); ++column) {
            if (!untouched(row, column)) {
                TouchSample s;
                // Each sample sits at the cell's starting column and row edge, and the
                // expectations rely on it landing in that cell.
                s.clientX = grid.ColumnEdges()[column];
                s.clientY = grid.RowEdges()[row];
                grid.Feed(s);
            }
        }
    }
    return grid;
}

struct Case {
    const char* name;
    std::function<bool(int, int)> untouched;
    int maxRuns;
    std::vector<std::u16string> lines; // after the count and area
};

TEST(UntouchedCells, EachRowListsItsRunsOfColumnsAndTheListStopsAtItsLimit) {
    // The expected lines below assume a 21 x 21 grid, so stop at once if it differs.
    ASSERT_EQ(SmallGrid().Columns(), 21);
    ASSERT_EQ(SmallGrid().Rows(), 21);
    std::vector<std::u16string> everyRow;
    std::vector<std::u16string> strip;
    for (int row = 1; row <= 21; ++row) {
        // Rows and columns are printed 1-based, so row index 0 becomes "r1".
        const std::u16string name = std::u16string(u"r") += FormatInteger(row);
        everyRow.push_back(name + u": 1\u201321");
        // The dead strip at column indexes 4 and 5 prints as the run 5–6.
        strip.push_back(name + u": 5\u20136");
    }
    const std::vector<Case> cases = {
        {"all touched", [](int, int) { return false; }, kMaxListedRuns, {}},
        {"one cell", [](int r, int c) { return r == 6 && c == 9; }, kMaxListedRuns, {u"r7: 10"}},
        {"never touched", [](int, int) { return true; }, kMaxListedRuns, everyRow},
        {"a dead strip", [](int, int c) { return c == 4 || c == 5; }, kMaxListedRuns, strip},
        {"runs, singles and both edges",
         [](int r, int c) { return r == 3 && (c == 0 || (c >= 4 && c <= 6) || c == 8 || c == 20); },
         kMaxListedRuns,
         {u"r4: 1, 5\u20137, 9, 21"}},
        {"two rows, the second cut at the limit",
         [](int r, int c) { return (r == 0 || r == 20) && c % 2 == 0; },
         14,
         {u"r1: 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21", u"r21: 1, 3, 5", u"+8 more"}},
        {"a limit met at a row's end lists no part of the next",
         [](int r, int c) { return (r == 0 || r == 1) && c < 3; },
         1,
         {u"r1: 1\u20133", u"+3 more"}},
    };
    // In "two rows" the first row spends 11 of the 14 runs and the second lists 3 more, leaving
    // "+8 more". With a limit of 1, the second row's single run of three cells yields "+3 more",
    // so the tail counts unlisted cells rather than runs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CoverageGrid grid = Touched(SmallGrid(), c.untouched);
        const std::vector<std::u16string> lines = UntouchedLines(grid, CheckTestText, c.maxRuns);
        // A fully touched grid must produce no lines at all, not even the count line.
        if (grid.CellsLeft() == 0) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_FALSE(lines.empty());
        const std::u16string count = std::u16string(u"untouched ") +=
            FormatInteger(grid.CellsLeft());
        // A zero result from rfind at position 0 means the first line starts with the count
        // followed by a comma.
        EXPECT_EQ(lines[0].rfind(count + u", ", 0), 0u);
        EXPECT_EQ(std::vector<std::u16string>(lines.begin() + 1, lines.end()), c.lines);
    }
}

TEST(UntouchedCells, AreaAddsTheCellsAsTheyAreIncludingTheNarrowBand) {
    // Band cells are 7 px, inner cells 20 or 21 px (edges rounded): the area comes from the edges.
    const CoverageGrid corner = Touched(SmallGrid(), [](int r, int c) { return r == 0 && c == 0; });
    // Only the corner band cell is left, which is 7 x 7 px = 49.
    EXPECT_DOUBLE_EQ(UntouchedArea(corner), 7 * 7);
    const CoverageGrid none = Touched(SmallGrid(), [](int, int) { return true; });
    EXPECT_DOUBLE_EQ(UntouchedArea(none), 400 * 400);
    // An untouched grid reports 441 cells (21 x 21) and the full 160000 px².
    EXPECT_EQ(UntouchedLines(none, CheckTestText)[0], u"untouched 441, 160000 px\u00B2");

    // 0.25 x 0.2 mm a pixel: the whole 1000 x 500 px screen is 250 x 100 mm.
    const CoverageGrid screen(1000, 500, ScaleFromSize(250, 100, 1000, 500));
    ASSERT_TRUE(screen.InMillimetres());
    EXPECT_NEAR(UntouchedArea(screen), 25000, 1e-6);
    EXPECT_EQ(UntouchedLines(screen, CheckTestText)[0],
              (std::u16string(u"untouched ") += FormatInteger(screen.CellCount())) +
                  u", 25000 mm\u00B2");
    const CoverageGrid touched = Touched(screen, [](int r, int c) { return r == 1 && c == 1; });
    // The single untouched inner cell's pixel area comes from its edges, because inner cells can
    // be 20 or 21 px.
    const double cellPx = static_cast<double>(touched.ColumnEdges()[2] - touched.ColumnEdges()[1]) *
                          (touched.RowEdges()[2] - touched.RowEdges()[1]);
    EXPECT_NEAR(UntouchedArea(touched), cellPx * 0.25 * 0.2, 1e-9);
}

} // namespace
