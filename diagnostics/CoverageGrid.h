#pragma once
// The coverage grid: square cells of about 10 mm over the client area, with a band of cells
// along every edge of the screen the client reaches, as far as it lies within 3.5 mm of that
// edge (the edge band, where touches may land ±2 mm instead of ±1 mm; in the 800 x 600 frame only
// the sides at the screen's edges have one). A cell counts as touched only when a reported
// position falls in it: no interpolation between two reports, which would paint over the very
// dead strip the grid is there to find.
//
// Without a physical size the cells are 1/20 of the client's shorter side and the edge band is
// 0.35 of a cell, the same ratio as 3.5 mm to 10 mm.
//
// The grid is bounded whatever the size reported: cells are laid out at kMinCellPx or more (none
// comes out narrower than three quarters of it, unless the whole client is), an edge band
// narrower than kMinBandPx is left out, and beyond kMaxCells the cells grow until the grid fits.
//
// Cell borders are whole pixels. A cell spans [left edge, right edge) and [top, bottom): a point
// exactly on a border belongs to the cell to its right (or below it); points outside the client
// area belong to no cell.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "diagnostics/CheckSection.h"
#include "diagnostics/PhysicalScale.h"
#include "diagnostics/ScreenFrame.h"
#include "diagnostics/TouchSample.h"

struct GridCell {
    int row = 0;    // from 0 at the top
    int column = 0; // from 0 at the left
    bool operator==(const GridCell&) const = default;
};

struct UntouchedCell {
    GridCell cell;
    // The cell's centre from the client's top-left corner: millimetres when the grid has a
    // physical size, pixels otherwise.
    double x = 0;
    double y = 0;
};

struct GridDot {
    float x = 0; // client pixels
    float y = 0;
};

class CoverageGrid {
  public:
    static constexpr double kCellMm = 10.0;
    static constexpr int kCellsAlongShorterSide = 20; // without a physical size
    static constexpr int kMinCellPx = 16;
    static constexpr int kMinBandPx = 4;
    static constexpr int kMaxCells = 16384;
    // Dots kept for drawing: the most recent ones, about 40 s of one finger's reports at
    // 100 a second. Each dot is a fill of its own every frame, which bounds their number at
    // what a 3840 x 2160 frame can afford.
    static constexpr size_t kMaxDots = 4096;

    CoverageGrid() = default; // no cells
    // frame: where the client area stands on its monitor (default: it is the whole screen).
    CoverageGrid(int width, int height, const PhysicalScale& scale, ScreenFrame frame = {});

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool InMillimetres() const { return scale_.Known(); }
    const PhysicalScale& Scale() const { return scale_; }

    int Columns() const { return static_cast<int>(columnEdges_.size()) - 1; }
    int Rows() const { return static_cast<int>(rowEdges_.size()) - 1; }
    int CellCount() const { return Columns() * Rows(); }
    int CellsLeft() const { return cellsLeft_; }
    bool Complete() const { return CellCount() > 0 && cellsLeft_ == 0; }
    // The widest edge band in pixels along each axis; 0 when there is none.
    int BandX() const { return std::max(bands_[0], bands_[1]); }
    int BandY() const { return std::max(bands_[2], bands_[3]); }
    // Whether the cell lies in an edge band.
    bool InEdgeBand(GridCell cell) const;

    // Pixel edges: Columns() + 1 values from 0 to Width(), Rows() + 1 from 0 to Height().
    const std::vector<int>& ColumnEdges() const { return columnEdges_; }
    const std::vector<int>& RowEdges() const { return rowEdges_; }

    std::optional<GridCell> CellAt(double x, double y) const;
    bool Touched(GridCell cell) const;

    // Every sample's client position is a report, whatever its flags.
    void Feed(const TouchSample& sample);

    // Time from the first report that fell in a cell to the one that touched the last cell.
    std::optional<int64_t> CompletionUs() const;
    // Row by row, left to right.
    std::vector<UntouchedCell> Untouched() const;

    // The kept dots; their order carries no meaning.
    size_t DotCount() const { return dots_.size(); }
    const GridDot& Dot(size_t index) const { return dots_[index]; }

  private:
    int width_ = 0;
    int height_ = 0;
    int bands_[4] = {}; // left, right, top, bottom, in pixels
    PhysicalScale scale_;
    std::vector<int> columnEdges_{0};
    std::vector<int> rowEdges_{0};
    std::vector<uint8_t> touched_;
    int cellsLeft_ = 0;
    std::optional<int64_t> firstHitUs_;
    std::optional<int64_t> completeUs_;
    std::vector<GridDot> dots_;
    size_t nextDot_ = 0; // where the next dot goes once the store is full
};

// The report section: shape, cells left or the completion time, and the untouched cells row by
// row (UntouchedLines).
// pictureName, when given, is the file the grid's picture was written to.
CheckSection CoverageReport(const CoverageGrid& grid, const std::u16string& pictureName = {},
                            CheckLookup lookup = LookupString);
