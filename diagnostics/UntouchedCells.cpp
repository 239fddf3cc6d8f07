/*
 * Groups a coverage grid's untouched cells into runs of adjacent columns, row by row, and turns
 * those runs into report text. UntouchedRows builds the run list. UntouchedArea and UntouchedLines
 * both rebuild it from the grid on each call. UntouchedArea sums each run's width between column
 * edges times its row's height. UntouchedLines lists runs up to a cap and counts the cells past
 * the cap in one closing line.
 */
#include "diagnostics/UntouchedCells.h"

#include "diagnostics/CheckStrings.h"
#include "diagnostics/TextPattern.h"

namespace {

std::u16string RunText(const ColumnRun& run) {
    // Columns are shown counted from 1 and joined by an en dash. For example, run {11, 39} gives
    // "12–40", and a one-cell run {43, 43} gives just "44".
    std::u16string text = FormatInteger(run.first + 1);
    if (run.last != run.first) {
        text += u'\u2013';
        text += FormatInteger(run.last + 1);
    }
    return text;
}

int CellsIn(const ColumnRun& run) {
    return run.last - run.first + 1;
}

} // namespace

std::vector<UntouchedRow> UntouchedRows(const CoverageGrid& grid) {
    std::vector<UntouchedRow> rows;
    for (int row = 0; row < grid.Rows(); ++row) {
        UntouchedRow untouched{row, {}};
        for (int column = 0; column < grid.Columns(); ++column) {
            if (grid.Touched({row, column})) {
                continue;
            }
            // A run grows only when this column directly follows its last one, so any touched
            // column starts a new run. For example, untouched columns 3, 4 and 6 give {3, 4} and
            // {6, 6}.
            if (!untouched.runs.empty() && untouched.runs.back().last == column - 1) {
                untouched.runs.back().last = column;
            } else {
                untouched.runs.push_back({column, column});
            }
        }
        // Fully touched rows are left out, so an all-touched grid yields an empty list.
        if (!untouched.runs.empty()) {
            rows.push_back(std::move(untouched));
        }
    }
    return rows;
}

double UntouchedArea(const CoverageGrid& grid) {
    const std::vector<int>& xs = grid.ColumnEdges();
    const std::vector<int>& ys = grid.RowEdges();
    double area = 0;
    for (const UntouchedRow& row : UntouchedRows(grid)) {
        // The edge vectors are indexed at row + 1 and last + 1, so each must hold one more entry
        // than there are rows or columns.
        const int height = ys[row.row + 1] - ys[row.row];
        for (const ColumnRun& run : row.runs) {
            area += static_cast<double>(xs[run.last + 1] - xs[run.first]) * height;
        }
    }
    // Multiplying by both axes' millimetres per pixel converts square pixels to square
    // millimetres.
    if (grid.InMillimetres()) {
        area *= grid.Scale().mmPerPxX * grid.Scale().mmPerPxY;
    }
    return area;
}

std::vector<std::u16string> UntouchedLines(const CoverageGrid& grid, CheckLookup lookup,
                                           int maxRuns) {
    using namespace CheckText;
    std::vector<std::u16string> lines;
    // An empty grid or one with no cells left produces no lines at all, not even the summary.
    if (grid.CellCount() == 0 || grid.CellsLeft() == 0) {
        return lines;
    }
    const std::u16string unit = CheckTextOf(lookup, grid.InMillimetres() ? Millimetres : Pixels);
    lines.push_back(FormatPattern(CheckTextOf(lookup, UntouchedSummary),
                                  {FormatInteger(grid.CellsLeft()),
                                   FormatFixed(UntouchedArea(grid), 0) + u" " + unit + u"\u00B2"}));
    int listedRuns = 0;
    int listedCells = 0;
    for (const UntouchedRow& row : UntouchedRows(grid)) {
        // Both checks count runs, not rows. The row that reaches the cap lists only the runs that
        // still fit, and later rows are not listed.
        if (listedRuns >= maxRuns) {
            break;
        }
        std::u16string runs;
        for (const ColumnRun& run : row.runs) {
            if (listedRuns >= maxRuns) {
                break;
            }
            runs += (runs.empty() ? u"" : u", ") + RunText(run);
            ++listedRuns;
            listedCells += CellsIn(run);
        }
        lines.push_back(FormatPattern(CheckTextOf(lookup, UntouchedRowLine),
                                      {FormatInteger(row.row + 1), runs}));
    }
    // The remainder is counted in cells. For example, 500 untouched cells with listed runs
    // covering 320 cells reports 180 more.
    if (listedCells < grid.CellsLeft()) {
        lines.push_back(FormatPattern(CheckTextOf(lookup, MoreUntouched),
                                      {FormatInteger(grid.CellsLeft() - listedCells)}));
    }
    return lines;
}
