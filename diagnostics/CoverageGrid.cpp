/*
 * Lays a grid of cells over the client area, records which cells a reported position fell in, and
 * turns that record into a report section. The constructor derives the cell size and edge-band
 * widths from the physical scale, or from the shorter side when there is none. It builds column
 * and row edges with Edges and grows the cells until their count fits kMaxCells. Feed finds each
 * sample's cell through CellAt and IndexAt, keeps a dot and counts cellsLeft_ down. CoverageReport
 * reads the counts, the time and the Untouched list back out.
 */
#include "diagnostics/CoverageGrid.h"

#include <algorithm>
#include <cmath>

#include "diagnostics/Bars.h"
#include "diagnostics/CheckStrings.h"
#include "diagnostics/TextPattern.h"
#include "diagnostics/UntouchedCells.h"

namespace {

// Band, then interior cells of about cellPx, then band. Bands come in as wanted; what is kept
// goes back out. A band narrower than kMinBandPx is dropped, and both are when they would leave
// less than a cell between them.
std::vector<int> Edges(int length, double cellPx, double startBand, double endBand, int* startOut,
                       int* endOut) {
    std::vector<int> edges{0};
    *startOut = *endOut = 0;
    if (length <= 0 || !(cellPx > 0)) {
        return edges;
    }
    // A negative wish, where the client stops short of the screen's band, clamps to 0, and the
    // rest round to whole pixels. E.g. a wished 2.4 px rounds to 2, below kMinBandPx, so that band
    // is dropped.
    const auto band = [](double wanted) {
        const long rounded = std::lround(std::clamp(wanted, 0.0, 1e9));
        return rounded >= CoverageGrid::kMinBandPx ? static_cast<int>(rounded) : 0;
    };
    int start = band(startBand);
    int end = band(endBand);
    // E.g. a length of 20 with two 4 px bands leaves 12, under kMinCellPx, so neither band is kept
    // and the whole length is interior.
    if (length - start - end < CoverageGrid::kMinCellPx) {
        start = end = 0;
    }
    *startOut = start;
    *endOut = end;
    const int interior = length - start - end;
    // There is at least one cell and never more cells than interior pixels, so every cell is one
    // pixel wide or more. E.g. 990 px at cellPx 50 gives round(19.8) = 20 cells.
    const double cells = std::max(1.0, std::round(interior / cellPx));
    const int count = static_cast<int>(std::min(cells, static_cast<double>(interior)));
    if (start > 0) {
        edges.push_back(start);
    }
    // Each border is interior*k/count rounded to nearest by adding count/2, and the 64-bit product
    // keeps interior*k from overflowing. Tracing 1000 px with a 10 px start band and no end band
    // gives the edges 0, 10, 60, ..., 1000, which is 21 columns.
    for (int k = 1; k <= count; ++k) {
        edges.push_back(start +
                        static_cast<int>((static_cast<int64_t>(interior) * k + count / 2) / count));
    }
    if (end > 0) {
        edges.push_back(length);
    }
    return edges;
}

// The cell index of position p among the edges: half-open spans, so a border goes to the cell
// after it.
int IndexAt(const std::vector<int>& edges, double p) {
    if (edges.size() < 2 || !(p >= edges.front()) || !(p < edges.back())) {
        return -1;
    }
    // upper_bound finds the first edge strictly above p, so with edges {0, 10, 60} a p of 10 lands
    // in cell 1 and 9.9 lands in cell 0.
    const auto after = std::upper_bound(edges.begin(), edges.end(), p,
                                        [](double value, int edge) { return value < edge; });
    return static_cast<int>(after - edges.begin()) - 1;
}

} // namespace

CoverageGrid::CoverageGrid(int width, int height, const PhysicalScale& scale, ScreenFrame frame)
    : width_(std::max(0, width)), height_(std::max(0, height)), scale_(scale) {
    double cellX;
    double cellY;
    double bandX;
    double bandY;
    if (scale.Known()) {
        cellX = kCellMm / scale.mmPerPxX;
        cellY = kCellMm / scale.mmPerPxY;
        bandX = Bar::kEdgeBandMm / scale.mmPerPxX;
        bandY = Bar::kEdgeBandMm / scale.mmPerPxY;
    } else {
        // The cells are 1/20 of the shorter side and the band keeps the 3.5 : 10 ratio. E.g. a
        // 1920 x 1080 client gives 54 px cells and an 18.9 px band, which Edges rounds to 19.
        cellX = cellY = std::min(width_, height_) / static_cast<double>(kCellsAlongShorterSide);
        bandX = bandY = cellX * (Bar::kEdgeBandMm / kCellMm);
    }
    cellX = std::max(cellX, static_cast<double>(kMinCellPx));
    cellY = std::max(cellY, static_cast<double>(kMinCellPx));
    // Each side's band is the part of the client within the band of the screen's edge.
    const ScreenFrame screen = frame.For(width_, height_);
    // Each value is how far the client reaches into the screen's band on that side. E.g. with a
    // bandX of 14, a client starting at originX 2 gets a 12 px left band. A client far from the
    // edge gets a negative value, which Edges clamps to 0.
    const double left = bandX - screen.originX;
    const double right = screen.originX + width_ - (screen.screenWidth - bandX);
    const double top = bandY - screen.originY;
    const double bottom = screen.originY + height_ - (screen.screenHeight - bandY);
    // The bands do not depend on the cell size, so each pass changes only the cell count. Scaling
    // both sides by sqrt(cells/kMaxCells) cuts the count by about that ratio, and the extra 1%
    // pushes past the bare ratio against rounding. E.g. 200 x 100 cells grow by about 1.116 to
    // roughly 179 x 90.
    for (;;) {
        columnEdges_ = Edges(width_, cellX, left, right, &bands_[0], &bands_[1]);
        rowEdges_ = Edges(height_, cellY, top, bottom, &bands_[2], &bands_[3]);
        const double cells = static_cast<double>(Columns()) * Rows();
        if (cells <= kMaxCells) {
            break;
        }
        const double grow = std::sqrt(cells / kMaxCells) * 1.01;
        cellX *= grow;
        cellY *= grow;
    }
    touched_.assign(static_cast<size_t>(CellCount()), 0);
    cellsLeft_ = CellCount();
}

bool CoverageGrid::InEdgeBand(GridCell cell) const {
    return (bands_[0] > 0 && cell.column == 0) || (bands_[1] > 0 && cell.column == Columns() - 1) ||
           (bands_[2] > 0 && cell.row == 0) || (bands_[3] > 0 && cell.row == Rows() - 1);
}

std::optional<GridCell> CoverageGrid::CellAt(double x, double y) const {
    const int column = IndexAt(columnEdges_, x);
    const int row = IndexAt(rowEdges_, y);
    if (column < 0 || row < 0) {
        return std::nullopt;
    }
    return GridCell{row, column};
}

bool CoverageGrid::Touched(GridCell cell) const {
    if (cell.row < 0 || cell.row >= Rows() || cell.column < 0 || cell.column >= Columns()) {
        return false;
    }
    return touched_[static_cast<size_t>(cell.row) * Columns() + cell.column] != 0;
}

void CoverageGrid::Feed(const TouchSample& sample) {
    if (!SampleUsable(sample)) {
        return;
    }
    const std::optional<GridCell> cell = CellAt(sample.clientX, sample.clientY);
    if (!cell) {
        return;
    }
    const GridDot dot{static_cast<float>(sample.clientX), static_cast<float>(sample.clientY)};
    // Once kMaxDots are stored, the store works as a ring: nextDot_ points at the oldest dot, and
    // the new dot overwrites it.
    if (dots_.size() < kMaxDots) {
        dots_.push_back(dot);
    } else {
        dots_[nextDot_] = dot;
        nextDot_ = (nextDot_ + 1) % kMaxDots;
    }
    if (!firstHitUs_) {
        firstHitUs_ = sample.timeUs;
    }
    uint8_t& hit = touched_[static_cast<size_t>(cell->row) * Columns() + cell->column];
    // Each cell lowers cellsLeft_ only once, so the count reaches 0 exactly when the last cell is
    // first hit, and completeUs_ is stamped only then.
    if (hit == 0) {
        hit = 1;
        --cellsLeft_;
        if (cellsLeft_ == 0) {
            completeUs_ = sample.timeUs;
        }
    }
}

std::optional<int64_t> CoverageGrid::CompletionUs() const {
    if (!completeUs_ || !firstHitUs_) {
        return std::nullopt;
    }
    return *completeUs_ - *firstHitUs_;
}

std::vector<UntouchedCell> CoverageGrid::Untouched() const {
    std::vector<UntouchedCell> cells;
    cells.reserve(static_cast<size_t>(cellsLeft_));
    for (int row = 0; row < Rows(); ++row) {
        for (int column = 0; column < Columns(); ++column) {
            if (Touched({row, column})) {
                continue;
            }
            // The centre is the mean of the cell's two borders, converted to millimetres through
            // the scale when the scale is known.
            double x = (columnEdges_[column] + columnEdges_[column + 1]) / 2.0;
            double y = (rowEdges_[row] + rowEdges_[row + 1]) / 2.0;
            if (InMillimetres()) {
                x = scale_.ToMmX(x);
                y = scale_.ToMmY(y);
            }
            cells.push_back({{row, column}, x, y});
        }
    }
    return cells;
}

CheckSection CoverageReport(const CoverageGrid& grid, const std::u16string& pictureName,
                            CheckLookup lookup) {
    using namespace CheckText;
    CheckSection section;
    section.title = CheckTextOf(lookup, GridTitle);
    // An empty grid gives the title alone and keeps the default NotTested verdict.
    if (grid.CellCount() == 0) {
        return section;
    }
    const std::u16string unit = CheckTextOf(lookup, grid.InMillimetres() ? Millimetres : Pixels);
    // With a scale, the band is shown as the bar's millimetre width. Without one, it is shown as
    // the widest band actually laid out in pixels, which may be 0.
    const double band = grid.InMillimetres() ? Bar::kEdgeBandMm : grid.BandX();
    section.lines.push_back(FormatPattern(
        CheckTextOf(lookup, GridShape), {FormatInteger(grid.Columns()), FormatInteger(grid.Rows()),
                                         FormatFixed(band, 1) + u" " + unit}));
    if (const std::optional<int64_t> took = grid.CompletionUs()) {
        section.lines.push_back(
            FormatPattern(CheckTextOf(lookup, GridComplete),
                          {FormatInteger(grid.CellCount()), FormatSeconds(*took, 1)}));
    } else {
        section.lines.push_back(
            FormatPattern(CheckTextOf(lookup, CellsLeft),
                          {FormatInteger(grid.CellsLeft()), FormatInteger(grid.CellCount())}));
    }
    for (std::u16string& line : UntouchedLines(grid, lookup)) {
        section.lines.push_back(std::move(line));
    }
    if (!pictureName.empty()) {
        section.lines.push_back(FormatPattern(CheckTextOf(lookup, GridPicture), {pictureName}));
    }
    section.verdict = grid.Complete() ? CheckSection::Verdict::Pass : CheckSection::Verdict::Fail;
    return section;
}
