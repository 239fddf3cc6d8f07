#pragma once
// The coverage grid's untouched cells as the report lists them: row by row, as runs of adjacent
// columns, so that a dead strip or a grid never touched takes a line per row, not one per cell.

#include <string>
#include <vector>

#include "diagnostics/CheckSection.h"
#include "diagnostics/CoverageGrid.h"

// Columns first to last, both included, counted from 0.
struct ColumnRun {
    int first = 0;
    int last = 0;
    bool operator==(const ColumnRun&) const = default;
};

struct UntouchedRow {
    int row = 0; // from 0 at the top
    std::vector<ColumnRun> runs;
    bool operator==(const UntouchedRow&) const = default;
};

// Rows with at least one untouched cell, top to bottom, runs left to right.
std::vector<UntouchedRow> UntouchedRows(const CoverageGrid& grid);

// Area of the untouched cells: square millimetres when the grid has a physical size, square
// pixels otherwise.
double UntouchedArea(const CoverageGrid& grid);

// Runs listed at most; the cells beyond them are counted in one closing line.
inline constexpr int kMaxListedRuns = 200;

// The report's lines, none when every cell was touched: the untouched count and area, then a
// line per row with its runs, rows and columns counted from 1 ("row 5: columns 12–40, 44"),
// then, when the runs reached maxRuns, how many untouched cells were not listed. The row at the
// limit lists the runs that still fit.
std::vector<std::u16string> UntouchedLines(const CoverageGrid& grid, CheckLookup lookup,
                                           int maxRuns = kMaxListedRuns);
