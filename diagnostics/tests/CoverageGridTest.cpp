#include "diagnostics/CoverageGrid.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "diagnostics/tests/CheckTestTexts.h"

namespace {

// 1920 x 1080 pixels on 344 x 194 mm: 0.179 mm a pixel either way.
CoverageGrid LaptopGrid() {
    return CoverageGrid(1920, 1080, ScaleFromSize(344, 194, 1920, 1080));
}

TouchSample At(double x, double y, int64_t timeUs = 0, uint32_t flags = TouchFlag::Move) {
    TouchSample s;
    s.timeUs = timeUs;
    s.id = 1;
    s.flags = flags;
    s.clientX = x;
    s.clientY = y;
    return s;
}

// Appended piece by piece: a literal put in front of a temporary string is an insert at its
// start, which GCC 12 takes for an overlapping copy (-Wrestrict) at -O3.
std::string Where(double x, double y) {
    std::string where = "(";
    where += std::to_string(x);
    where += ", ";
    where += std::to_string(y);
    where += ")";
    return where;
}

// Columns: a 20 px band, 34 cells over the 1880 px between, a 20 px band; rows: 19 px bands
// around 19 cells over 1042 px. Cell edges are rounded to whole pixels.
TEST(CoverageGrid, ShapeOfALaptopScreenHasTenMillimetreCellsInsideAThreeAndAHalfMillimetreBand) {
    const CoverageGrid grid = LaptopGrid();
    ASSERT_TRUE(grid.InMillimetres());
    EXPECT_EQ(grid.Columns(), 36);
    EXPECT_EQ(grid.Rows(), 21);
    EXPECT_EQ(grid.CellsLeft(), 36 * 21);
    EXPECT_EQ(grid.BandX(), 20);
    EXPECT_EQ(grid.BandY(), 19);
    const std::vector<int>& xs = grid.ColumnEdges();
    const std::vector<int>& ys = grid.RowEdges();
    EXPECT_EQ(xs.front(), 0);
    EXPECT_EQ(xs.back(), 1920);
    EXPECT_EQ(ys.back(), 1080);
    const PhysicalScale& scale = grid.Scale();
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        SCOPED_TRACE("column " + std::to_string(i));
        const double mm = scale.ToMmX(xs[i + 1] - xs[i]);
        const bool band = i == 0 || i + 2 == xs.size();
        EXPECT_NEAR(mm, band ? 3.5 : 10.0, band ? 0.2 : 0.3);
    }
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const double mm = scale.ToMmY(ys[i + 1] - ys[i]);
        const bool band = i == 0 || i + 2 == ys.size();
        EXPECT_NEAR(mm, band ? 3.5 : 10.0, band ? 0.2 : 0.3);
    }
}

TEST(CoverageGrid, PointsFallInTheirCellsAndBordersGoToTheCellAfterThem) {
    const CoverageGrid grid = LaptopGrid();
    struct Case {
        double x;
        double y;
        std::optional<GridCell> cell;
    } cases[] = {
        {0, 0, GridCell{0, 0}},
        {19.99, 18.99, GridCell{0, 0}},       // last of the corner's band cell
        {20, 19, GridCell{1, 1}},             // on the band's inner borders
        {74.99, 73.99, GridCell{1, 1}},       // first interior cell, 20..75 x 19..74
        {75, 74, GridCell{2, 2}},             // its right and bottom borders
        {959.99, 540, GridCell{10, 17}},      // the centre column's border is x = 960
        {960, 540, GridCell{10, 18}},         //   and the centre itself lies on it
        {1899.99, 1060.99, GridCell{19, 34}}, // last interior cell
        {1900, 1061, GridCell{20, 35}},       // the bottom-right band cell
        {1919.99, 1079.99, GridCell{20, 35}},
        {1920, 500, std::nullopt}, // the client's right edge is outside
        {-0.01, 500, std::nullopt},
        {500, 1080, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Where(c.x, c.y));
        EXPECT_EQ(grid.CellAt(c.x, c.y), c.cell);
    }
}

TEST(CoverageGrid, WithoutAPhysicalSizeCellsAreATwentiethOfTheShorterSide) {
    struct Case {
        int width;
        int height;
        int columns;
        int rows;
        int band;
    } cases[] = {
        // 54 px cells, 19 px bands: 1882 / 54 -> 35 and 1042 / 54 -> 19 interior cells.
        {1920, 1080, 37, 21, 19},
        // Portrait 800 x 1280: 40 px cells, 14 px bands; 772 / 40 -> 19, 1252 / 40 -> 31.
        {800, 1280, 21, 33, 14},
        // Too small for a band or a second cell: one cell of 10 x 10 px.
        {10, 10, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const CoverageGrid grid(c.width, c.height, PhysicalScale{});
        EXPECT_FALSE(grid.InMillimetres());
        EXPECT_EQ(grid.Columns(), c.columns);
        EXPECT_EQ(grid.Rows(), c.rows);
        EXPECT_EQ(grid.BandX(), c.band);
        EXPECT_EQ(grid.BandY(), c.band);
    }
    EXPECT_EQ(CoverageGrid().CellCount(), 0);
    EXPECT_EQ(CoverageGrid(0, 1080, PhysicalScale{}).CellCount(), 0);
}

// However small the client or absurd the size reported, every cell can be touched (at least
// three quarters of kMinCellPx wide, or the whole client where it is smaller) and the cells are
// bounded.
TEST(CoverageGrid, TinyAndHugeGridsAreBounded) {
    struct Case {
        const char* name;
        int width;
        int height;
        PhysicalScale scale;
    } cases[] = {
        {"a client 2 px high while the frame is dragged small", 1900, 2, PhysicalScale{}},
        {"one pixel", 1, 1, PhysicalScale{}},
        {"a display that reports 10 DPI", 5884, 5633, ScaleFromDpi(10, 10)},
        {"a wall of 100,000 px at 0.1 mm a pixel", 100000, 100000, ScaleFromDpi(254, 254)},
        {"a laptop screen stays as it was", 1920, 1080, ScaleFromSize(344, 194, 1920, 1080)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CoverageGrid grid(c.width, c.height, c.scale);
        EXPECT_GE(grid.CellCount(), 1);
        EXPECT_LE(grid.CellCount(), CoverageGrid::kMaxCells);
        EXPECT_EQ(grid.CellsLeft(), grid.CellCount());
        for (const auto* edges : {&grid.ColumnEdges(), &grid.RowEdges()}) {
            const int length = edges->back();
            for (size_t i = 0; i + 1 < edges->size(); ++i) {
                SCOPED_TRACE("cell " + std::to_string(i));
                const int size = (*edges)[i + 1] - (*edges)[i];
                const bool band =
                    (grid.BandX() > 0 || grid.BandY() > 0) && (i == 0 || i + 2 == edges->size());
                EXPECT_GE(size, band ? CoverageGrid::kMinBandPx
                                     : std::min(CoverageGrid::kMinCellPx, length) * 3 / 4);
            }
        }
    }
    EXPECT_EQ(CoverageGrid(1900, 2, PhysicalScale{}).Rows(), 1);
    EXPECT_EQ(CoverageGrid(1920, 1080, ScaleFromSize(344, 194, 1920, 1080)).CellCount(), 36 * 21);
}

// In the 800 x 600 frame near the screen's top-left corner only the side at the screen's left
// edge is within its band: the band follows the screen, not the window.
TEST(CoverageGrid, EdgeBandsFollowTheScreensEdges) {
    const PhysicalScale laptop = ScaleFromSize(344, 194, 1920, 1080); // 3.5 mm = 19.5 px
    struct Case {
        const char* name;
        ScreenFrame frame;
        int left, right, top, bottom; // band widths in pixels, 0 for none
    } cases[] = {
        {"the whole screen", {0, 0, 1920, 1080}, 20, 20, 19, 19},
        {"the frame at the top-left corner, border 8 px, caption 31 px",
         {8, 31, 1920, 1080},
         12,
         0,
         0,
         0},
        {"the frame in the middle of the screen", {500, 300, 1920, 1080}, 0, 0, 0, 0},
        {"the frame at the bottom-right corner",
         {1920 - 784, 1080 - 561, 1920, 1080},
         0,
         20,
         0,
         19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool whole = c.frame.originX == 0 && c.frame.originY == 0;
        const int width = whole ? 1920 : 784;
        const int height = whole ? 1080 : 561;
        const CoverageGrid grid(width, height, laptop, c.frame);
        const std::vector<int>& xs = grid.ColumnEdges();
        const std::vector<int>& ys = grid.RowEdges();
        const int columns = grid.Columns();
        const int rows = grid.Rows();
        EXPECT_EQ(grid.InEdgeBand({rows / 2, 0}), c.left > 0);
        EXPECT_EQ(grid.InEdgeBand({rows / 2, columns - 1}), c.right > 0);
        EXPECT_EQ(grid.InEdgeBand({0, columns / 2}), c.top > 0);
        EXPECT_EQ(grid.InEdgeBand({rows - 1, columns / 2}), c.bottom > 0);
        EXPECT_FALSE(grid.InEdgeBand({rows / 2, columns / 2}));
        if (c.left > 0) {
            EXPECT_EQ(xs[1], c.left);
        }
        if (c.right > 0) {
            EXPECT_EQ(width - xs[columns - 1], c.right);
        }
        if (c.top > 0) {
            EXPECT_EQ(ys[1], c.top);
        }
        if (c.bottom > 0) {
            EXPECT_EQ(height - ys[rows - 1], c.bottom);
        }
    }
}

TEST(CoverageGrid, OnlyReportedPositionsTouchCellsSoASkippedStripStaysUntouched) {
    CoverageGrid grid = LaptopGrid();
    // A stroke along row 10 with a report every 10 px, none from 400 to 700.
    for (int x = 5; x < 1920; x += 10) {
        if (x > 400 && x < 700) {
            continue;
        }
        grid.Feed(At(x, 540));
    }
    for (int column = 0; column < grid.Columns(); ++column) {
        const int left = grid.ColumnEdges()[column];
        const int right = grid.ColumnEdges()[column + 1];
        const bool reported = (right > 5 && left <= 395) || (right > 705);
        SCOPED_TRACE("column " + std::to_string(column));
        EXPECT_EQ(grid.Touched({10, column}), reported);
        EXPECT_FALSE(grid.Touched({9, column}));
        EXPECT_FALSE(grid.Touched({11, column}));
    }
    EXPECT_FALSE(grid.Touched({10, 8})); // 407..462 lies wholly in the gap
    // Reports outside the client touch nothing and leave no dot.
    const size_t dots = grid.DotCount();
    grid.Feed(At(-3, 540));
    grid.Feed(At(500, 1200));
    EXPECT_EQ(grid.DotCount(), dots);
}

TEST(CoverageGrid, CountsDownToCompletionAndTimesItFromTheFirstHit) {
    CoverageGrid grid = LaptopGrid();
    const std::vector<int>& xs = grid.ColumnEdges();
    const std::vector<int>& ys = grid.RowEdges();
    int64_t time = 5'000'000;
    // Reports before the first hit don't start the clock.
    grid.Feed(At(-1, -1, 1'000'000));
    int expectedLeft = grid.CellCount();
    for (int row = 0; row < grid.Rows(); ++row) {
        for (int column = 0; column < grid.Columns(); ++column) {
            EXPECT_FALSE(grid.Complete());
            EXPECT_FALSE(grid.CompletionUs().has_value());
            grid.Feed(At(xs[column], ys[row], time));
            // A second report in the same cell changes no count.
            grid.Feed(At(xs[column + 1] - 0.01, ys[row + 1] - 0.01, time));
            time += 10'000;
            EXPECT_EQ(grid.CellsLeft(), --expectedLeft);
        }
    }
    EXPECT_TRUE(grid.Complete());
    ASSERT_TRUE(grid.CompletionUs().has_value());
    EXPECT_EQ(*grid.CompletionUs(), time - 10'000 - 5'000'000);
    EXPECT_TRUE(grid.Untouched().empty());
}

TEST(CoverageGrid, UntouchedCellsAreListedWithTheirCentresInMillimetresOrPixels) {
    CoverageGrid grid = LaptopGrid();
    for (int row = 0; row < grid.Rows(); ++row) {
        for (int column = 0; column < grid.Columns(); ++column) {
            if ((row == 0 && column == 0) || (row == 10 && column == 18)) {
                continue;
            }
            grid.Feed(At(grid.ColumnEdges()[column] + 1, grid.RowEdges()[row] + 1));
        }
    }
    const std::vector<UntouchedCell> left = grid.Untouched();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].cell, (GridCell{0, 0}));
    // Cell (0, 0) spans 0..20 x 0..19 px; cell (10, 18) 960..1015 x 513..567 px.
    EXPECT_NEAR(left[0].x, 10 * 344.0 / 1920, 1e-9);
    EXPECT_NEAR(left[0].y, 9.5 * 194.0 / 1080, 1e-9);
    EXPECT_EQ(left[1].cell, (GridCell{10, 18}));
    EXPECT_NEAR(left[1].x, 987.5 * 344.0 / 1920, 1e-9);
    EXPECT_NEAR(left[1].y, 540 * 194.0 / 1080, 1e-9);

    const CheckSection report = CoverageReport(grid, u"grid.png", CheckTestText);
    EXPECT_EQ(Narrow(report.title), "GRID");
    EXPECT_EQ(report.verdict, CheckSection::Verdict::Fail);
    // 20 x 19 px and 55 x 54 px at 0.179 x 0.180 mm a pixel: 12.3 + 95.7 mm².
    const std::vector<std::u16string> expected = {
        u"36x21 band 3.5 mm", u"left 2/756",       u"untouched 2, 108 mm\u00B2", u"r1: 1",
        u"r11: 19",           u"picture grid.png",
    };
    EXPECT_EQ(report.lines, expected);

    CoverageGrid pixels(1920, 1080, PhysicalScale{});
    pixels.Feed(At(100, 100));
    const std::vector<UntouchedCell> inPixels = pixels.Untouched();
    ASSERT_FALSE(inPixels.empty());
    EXPECT_DOUBLE_EQ(inPixels[0].x, 9.5); // the 19 px corner cell
    const CheckSection pixelReport = CoverageReport(pixels, {}, CheckTestText);
    ASSERT_GE(pixelReport.lines.size(), 3u);
    EXPECT_EQ(Narrow(pixelReport.lines[0]), "37x21 band 19.0 px");
    // All but the 54 x 55 px cell at 73..127 x 74..129.
    EXPECT_EQ(pixelReport.lines[2], u"untouched 776, 2070630 px\u00B2");
    EXPECT_EQ(pixelReport.lines[3], u"r1: 1\u201337");
    EXPECT_EQ(pixelReport.lines[5], u"r3: 1\u20132, 4\u201337");
}

TEST(CoverageGrid, ReportOfACompleteGridPassesAndOfNoGridHasNoVerdict) {
    // 5 px cells would be too small to find: 6 x 6 cells of 16 or 17 px, and no band.
    CoverageGrid grid(100, 100, PhysicalScale{});
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            grid.Feed(At(x, y, 2'000'000 + (y * 100 + x) * 1000));
        }
    }
    ASSERT_TRUE(grid.Complete());
    const CheckSection report = CoverageReport(grid, {}, CheckTestText);
    EXPECT_EQ(report.verdict, CheckSection::Verdict::Pass);
    ASSERT_EQ(report.lines.size(), 2u);
    // The last cell, 83..100 x 83..100, is first reached at (83, 83).
    EXPECT_EQ(grid.CellCount(), 36);
    EXPECT_EQ(Narrow(report.lines[1]), "all 36 in 8.4 s");

    const CheckSection none = CoverageReport(CoverageGrid(), {}, CheckTestText);
    EXPECT_EQ(none.verdict, CheckSection::Verdict::NotTested);
    EXPECT_TRUE(none.lines.empty());
}

TEST(CoverageGrid, DotsKeepTheMostRecentReports) {
    CoverageGrid grid = LaptopGrid();
    const size_t total = CoverageGrid::kMaxDots + 100;
    for (size_t i = 0; i < total; ++i) {
        grid.Feed(At(static_cast<double>(i % 1900), static_cast<double>(i / 1900)));
    }
    ASSERT_EQ(grid.DotCount(), CoverageGrid::kMaxDots);
    bool hasLast = false;
    bool hasFirst = false;
    for (size_t i = 0; i < grid.DotCount(); ++i) {
        const GridDot& dot = grid.Dot(i);
        hasFirst = hasFirst || (dot.x == 0 && dot.y == 0);
        hasLast = hasLast || (dot.x == static_cast<float>((total - 1) % 1900) &&
                              dot.y == static_cast<float>((total - 1) / 1900));
    }
    EXPECT_TRUE(hasLast);
    EXPECT_FALSE(hasFirst);
}

} // namespace
