// The guided checks' pictures drawn into a memory DC of a 32-bit DIB section, pixels read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/CheckStrings.h"
#include "diagnostics/tests/PngDecode.h"
#include "diagnostics/win32/CheckDrawing.h"
#include "platform/Gdi.h"
#include "tests/support/DibCanvas.h"
#include "tests/support/WinTestSupport.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

PhysicalScale Laptop() {
    return ScaleFromSize(344, 194, kWidth, kHeight);
}

// Known texts: long enough to leave pixels, independent of the shipped language.
const char16_t* Texts(StringId id) {
    switch (id) {
    case CheckText::TooFar:
        return u"TOO FAR TOO FAR";
    case CheckText::HandsOff:
        return u"HANDS OFF";
    default:
        return u"text %1 %2";
    }
}

// Window colours are 0x00BBGGRR, DIB pixels 0x00RRGGBB.
uint32_t AsPixel(COLORREF colour) {
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

std::string Hex(uint32_t value) {
    char text[16];
    snprintf(text, sizeof(text), "%06X", static_cast<unsigned>(value));
    return text;
}

// The DIB canvas, counting pixels of a colour.
class Canvas : public wintest::DibCanvas {
  public:
    using DibCanvas::DibCanvas;
    // Pixels that differ from other's, and where the first one is.
    int Differ(const Canvas& other, std::string* first) const {
        const std::vector<uint32_t> a = Pixels();
        const std::vector<uint32_t> b = other.Pixels();
        int count = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i] && !count++) {
                char text[64];
                snprintf(text, sizeof(text), "(%d, %d): %06X instead of %06X",
                         static_cast<int>(i % Width()), static_cast<int>(i / Width()),
                         static_cast<unsigned>(a[i]), static_cast<unsigned>(b[i]));
                *first = text;
            }
        }
        return count;
    }
    int Count(const RECT& r, COLORREF colour) const {
        int count = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                count += At(x, y) == AsPixel(colour);
            }
        }
        return count;
    }
};

void ExpectPixel(const Canvas& canvas, int x, int y, COLORREF colour, const std::string& what) {
    EXPECT_EQ(Hex(canvas.At(x, y)), Hex(AsPixel(colour)))
        << what << " at (" << x << ", " << y << ")";
}

TouchSample Report(double x, double y, uint32_t flags = TouchFlag::Move, uint32_t id = 1,
                   int64_t timeUs = 0) {
    TouchSample s;
    s.timeUs = timeUs;
    s.id = id;
    s.flags = flags;
    s.clientX = x;
    s.clientY = y;
    return s;
}

// The colour a cell must show, read at a pixel clear of its border line, dots and text.
void ExpectCells(const Canvas& canvas, const CoverageGrid& grid,
                 const std::vector<GridCell>& touched, int firstRow) {
    const std::vector<int>& xs = grid.ColumnEdges();
    const std::vector<int>& ys = grid.RowEdges();
    for (int row = firstRow; row < grid.Rows(); ++row) {
        for (int column = 0; column < grid.Columns(); ++column) {
            const GridCell cell{row, column};
            const bool isTouched = std::find(touched.begin(), touched.end(), cell) != touched.end();
            const bool band =
                row == 0 || column == 0 || row == grid.Rows() - 1 || column == grid.Columns() - 1;
            const COLORREF expected = isTouched ? CheckColour::Touched
                                      : band    ? CheckColour::UntouchedBand
                                                : CheckColour::Untouched;
            ExpectPixel(canvas, xs[column] + 2, ys[row + 1] - 2, expected,
                        "cell " + std::to_string(row) + ", " + std::to_string(column));
        }
    }
}

TEST(CheckDrawing, ScriptedPositionsTurnExactlyTheirCellsGreen) {
    Canvas canvas(kWidth, kHeight);
    ASSERT_TRUE(canvas.Ready());
    CoverageGrid grid(kWidth, kHeight, Laptop());
    // Rows from 3 on: the top line's text lies over the first rows.
    const double points[][2] = {{500, 300}, {556, 300}, {1910, 1075}, {5, 800}, {960, 540}};
    std::vector<GridCell> touched;
    for (const auto& p : points) {
        grid.Feed(Report(p[0], p[1]));
        touched.push_back(*grid.CellAt(p[0], p[1]));
    }
    ASSERT_EQ(grid.CellsLeft(), grid.CellCount() - 5);
    DrawCoverageGrid(canvas.Get(), kWidth, kHeight, grid, Texts);
    ExpectCells(canvas, grid, touched, 3);
    // A dot at each report; the inner borders drawn.
    for (const auto& p : points) {
        ExpectPixel(canvas, static_cast<int>(p[0]), static_cast<int>(p[1]), CheckColour::Dot,
                    "dot");
    }
    ExpectPixel(canvas, grid.ColumnEdges()[5], 700, CheckColour::GridLine, "column border");
    ExpectPixel(canvas, 700, grid.RowEdges()[15], CheckColour::GridLine, "row border");
    // The top line leaves white text pixels in its band.
    EXPECT_GT(canvas.Count(RECT{0, 0, kWidth, 120}, CheckColour::Text), 200);
}

TEST(CheckDrawing, AStrokeWithASkippedStripLeavesThoseCellsDark) {
    Canvas canvas(kWidth, kHeight);
    ASSERT_TRUE(canvas.Ready());
    CoverageGrid grid(kWidth, kHeight, Laptop());
    std::vector<GridCell> touched;
    for (int x = 3; x < kWidth; x += 12) {
        if (x >= 800 && x < 1100) {
            continue;
        }
        grid.Feed(Report(x, 700));
        const GridCell cell = *grid.CellAt(x, 700);
        if (std::find(touched.begin(), touched.end(), cell) == touched.end()) {
            touched.push_back(cell);
        }
    }
    DrawCoverageGrid(canvas.Get(), kWidth, kHeight, grid, Texts);
    ExpectCells(canvas, grid, touched, 3);
    const int row = grid.CellAt(0, 700)->row;
    int dark = 0;
    for (const UntouchedCell& cell : grid.Untouched()) {
        dark += cell.cell.row == row;
    }
    EXPECT_GE(dark, 4); // 800..1100 spans at least four whole 55 px cells
}

// The grid kept in one frame and drawn again only where it changed equals, after every step,
// the whole picture drawn afresh: new dots, newly touched cells with the top line's count, the
// ring of kept dots forgetting its oldest, a new grid over the old one, the grid complete.
TEST(CheckDrawing, DrawingOnlyWhatChangedGivesTheWholePicture) {
    Canvas kept(kWidth, kHeight);
    Canvas whole(kWidth, kHeight);
    ASSERT_TRUE(kept.Ready() && whole.Ready());
    CoverageGrid grid(kWidth, kHeight, Laptop());
    CoverageGridPainter painter;
    painter.Draw(kept.Get(), kWidth, kHeight, grid, nullptr, Texts);
    double x = 3;
    double y = 300;
    // A stroke across the rows, n reports at a time, 7 px apart.
    const auto stroke = [&](int n) {
        for (int i = 0; i < n; ++i) {
            grid.Feed(Report(x, y + (i % 5)));
            x += 7;
            if (x >= kWidth) {
                x = 3;
                y = y + 97 >= kHeight ? 20 : y + 97;
            }
        }
    };
    struct Step {
        const char* name;
        std::function<void()> act;
        bool whole;           // drawn whole: too much changed
        long long mostPixels; // of the area drawn again, when not whole; -1: any
    };
    const Step steps[] = {
        {"a first report: a dot, a cell and the count", [&] { stroke(1); }, false, -1},
        {"a report in the same cell: its dot alone", [&] { grid.Feed(Report(5, 301)); }, false, 9},
        {"nothing new", [] {}, false, 0},
        {"a few reports", [&] { stroke(8); }, false, -1},
        {"a long stroke", [&] { stroke(300); }, true, -1},
        {"the ring of dots fills", [&] { stroke(static_cast<int>(CoverageGrid::kMaxDots)); }, true,
         -1},
        {"one report more: the oldest dot goes", [&] { stroke(1); }, false, -1},
        {"a few more", [&] { stroke(5); }, false, -1},
        {"a new grid", [&] { grid = CoverageGrid(kWidth, kHeight, Laptop()); }, true, -1},
        {"every cell",
         [&] {
             for (int r = 0; r < grid.Rows(); ++r) {
                 for (int c = 0; c < grid.Columns(); ++c) {
                     grid.Feed(Report(grid.ColumnEdges()[c] + 2, grid.RowEdges()[r] + 2,
                                      TouchFlag::Move, 1, 1000 * (r * 100 + c)));
                 }
             }
         },
         true, -1},
    };
    int incremental = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        ScopedGdiObject<HRGN> area(CreateRectRgn(0, 0, 0, 0));
        const bool partial =
            painter.AddChanges(kept.Get(), kWidth, kHeight, grid, area.Get(), Texts);
        EXPECT_EQ(partial, !step.whole);
        if (partial) {
            long long pixels = 0;
            const DWORD size = GetRegionData(area.Get(), 0, nullptr);
            std::vector<BYTE> data(size);
            auto* region = reinterpret_cast<RGNDATA*>(data.data());
            GetRegionData(area.Get(), size, region);
            const auto* r = reinterpret_cast<const RECT*>(region->Buffer);
            for (DWORD i = 0; i < region->rdh.nCount; ++i) {
                pixels += static_cast<long long>(r[i].right - r[i].left) * (r[i].bottom - r[i].top);
            }
            if (step.mostPixels >= 0) {
                EXPECT_LE(pixels, step.mostPixels);
            }
            EXPECT_LT(pixels, static_cast<long long>(kWidth) * kHeight / 4);
            SelectClipRgn(kept.Get(), area.Get());
            painter.Draw(kept.Get(), kWidth, kHeight, grid, area.Get(), Texts);
            SelectClipRgn(kept.Get(), nullptr);
            ++incremental;
        } else {
            painter.Draw(kept.Get(), kWidth, kHeight, grid, nullptr, Texts);
        }
        DrawCoverageGrid(whole.Get(), kWidth, kHeight, grid, Texts);
        std::string first;
        EXPECT_EQ(kept.Differ(whole, &first), 0) << "first at " << first;
    }
    EXPECT_TRUE(grid.Complete());
    EXPECT_GE(incremental, 5);
}

TEST(CheckDrawing, CompleteGridSaysSoAndItsPngHoldsThePicture) {
    CoverageGrid grid(320, 200, PhysicalScale{}); // 10 px cells
    for (int y = 0; y < 200; y += 3) {
        for (int x = 0; x < 320; x += 3) {
            grid.Feed(Report(x, y, TouchFlag::Move, 1, 1'000'000 + y * 1000));
        }
    }
    grid.Feed(Report(319, 199, TouchFlag::Move, 1, 2'000'000));
    ASSERT_TRUE(grid.Complete());
    Canvas canvas(320, 200);
    ASSERT_TRUE(canvas.Ready());
    DrawCoverageGrid(canvas.Get(), 320, 200, grid, Texts);

    // The platform's decoder reads the picture back pixel for pixel.
    const std::optional<std::string> png = CoverageGridPng(grid, Texts);
    ASSERT_TRUE(png.has_value());
    EXPECT_EQ(png->substr(0, 8), "\x89PNG\r\n\x1a\n");
    const std::optional<pngtest::Picture> picture = pngtest::DecodePng(*png);
    ASSERT_TRUE(picture.has_value());
    ASSERT_EQ(picture->width, 320);
    ASSERT_EQ(picture->height, 200);
    EXPECT_EQ(picture->pixels, canvas.Pixels());
}

// What a report carries at full HD: a grid with dots, a stroke's green cells and a dead strip
// weighs kilobytes, not the megabytes of the raw pixels, and still decodes to its pixels.
TEST(CheckDrawing, FullHdGridPictureIsUnder100KilobytesAndDecodesToTheGrid) {
    CoverageGrid grid(kWidth, kHeight, Laptop());
    for (int y = 40; y < kHeight; y += 97) {
        for (int x = 3; x < kWidth; x += 4) {
            if (x < 900 || x > 1000) {
                grid.Feed(Report(x, y + (x % 40) / 8, TouchFlag::Move, 1, 1'000'000 + x));
            }
        }
    }
    ASSERT_GT(grid.DotCount(), 3000u);
    ASSERT_FALSE(grid.Complete());
    const std::optional<std::string> png = CoverageGridPng(grid, Texts);
    ASSERT_TRUE(png.has_value());
    std::printf("grid picture %d x %d: %zu bytes\n", kWidth, kHeight, png->size());
    EXPECT_LT(png->size(), 100u * 1024);

    Canvas canvas(kWidth, kHeight);
    ASSERT_TRUE(canvas.Ready());
    DrawCoverageGrid(canvas.Get(), kWidth, kHeight, grid, Texts);
    const std::optional<pngtest::Picture> picture = pngtest::DecodePng(*png);
    ASSERT_TRUE(picture.has_value());
    ASSERT_EQ(picture->width, kWidth);
    ASSERT_EQ(picture->height, kHeight);
    const std::vector<uint32_t> drawn = canvas.Pixels();
    EXPECT_TRUE(picture->pixels == drawn); // no dump of two million pixels when they differ
}

TEST(CheckDrawing, FirstAccuracyTargetStandsWhereTheLayoutSays) {
    Canvas canvas(kWidth, kHeight);
    ASSERT_TRUE(canvas.Ready());
    AccuracyCheck check(kWidth, kHeight, Laptop());
    DrawAccuracyCheck(canvas.Get(), kWidth, kHeight, check, Texts);
    const int x = static_cast<int>(check.Targets()[0].x);
    const int y = static_cast<int>(check.Targets()[0].y);
    const int arm = CrosshairArm(kWidth);
    struct Probe {
        int dx;
        int dy;
        COLORREF colour;
    } probes[] = {
        {0, 0, CheckColour::Crosshair},         {arm, 0, CheckColour::Crosshair},
        {-arm, 0, CheckColour::Crosshair},      {0, arm, CheckColour::Crosshair},
        {0, -arm, CheckColour::Crosshair},      {arm + 2, 0, CheckColour::Background},
        {0, -arm - 2, CheckColour::Background}, {5, 5, CheckColour::Background},
        {-5, 5, CheckColour::Background},
    };
    for (const Probe& p : probes) {
        ExpectPixel(canvas, x + p.dx, y + p.dy, p.colour, "crosshair");
    }
    // Only one target is shown: nothing at the first corner's.
    ExpectPixel(canvas, static_cast<int>(check.Targets()[1].x),
                static_cast<int>(check.Targets()[1].y), CheckColour::Background, "corner");

    // A touch 20 mm off is refused, and the picture says so in red.
    EXPECT_EQ(canvas.Count(RECT{0, 0, kWidth, 300}, CheckColour::BeyondBar), 0);
    check.Feed(Report(x + 20 / Laptop().mmPerPxX, y, TouchFlag::Down));
    check.Feed(Report(x + 20 / Laptop().mmPerPxX, y, TouchFlag::Up));
    ASSERT_TRUE(check.LastRefused());
    DrawAccuracyCheck(canvas.Get(), kWidth, kHeight, check, Texts);
    EXPECT_GT(canvas.Count(RECT{0, 0, kWidth, 300}, CheckColour::BeyondBar), 100);
    ExpectPixel(canvas, x, y, CheckColour::Crosshair, "same target again");
}

TEST(CheckDrawing, AccuracyResultDrawsOffsetsTenTimesLongerInTheColourOfTheirBar) {
    Canvas canvas(kWidth, kHeight);
    ASSERT_TRUE(canvas.Ready());
    AccuracyCheck check(kWidth, kHeight, Laptop());
    // 1.5 mm to the right: beyond the bar in the middle, within it in the edge band.
    const double dx = 1.5 / Laptop().mmPerPxX; // 8.37 px, drawn 83.7 px long
    for (const AccuracyTarget& target : std::vector<AccuracyTarget>(check.Targets())) {
        check.Feed(Report(target.x + dx, target.y, TouchFlag::Down));
        check.Feed(Report(target.x + dx, target.y, TouchFlag::Up));
    }
    ASSERT_TRUE(check.Done());
    DrawAccuracyCheck(canvas.Get(), kWidth, kHeight, check, Texts);
    const AccuracyTarget& centre = check.Targets()[0];
    const AccuracyTarget& edge = check.Targets()[8]; // left midpoint
    ExpectPixel(canvas, static_cast<int>(centre.x) + 60, static_cast<int>(centre.y),
                CheckColour::BeyondBar, "centre's arrow");
    ExpectPixel(canvas, static_cast<int>(centre.x) + 95, static_cast<int>(centre.y),
                CheckColour::Background, "past the centre's arrow");
    ExpectPixel(canvas, static_cast<int>(edge.x) + 60, static_cast<int>(edge.y),
                CheckColour::WithinBar, "edge midpoint's arrow");
}

TEST(CheckDrawing, GhostWatchShowsItsCountdownThenTheResultAndTheMarks) {
    Canvas canvas(kWidth, kHeight);
    ASSERT_TRUE(canvas.Ready());
    const RECT box = GhostCountdownRect(kWidth, kHeight);
    GhostWatch watch(2'000'000);
    watch.Start(0, {});
    DrawGhostWatch(canvas.Get(), kWidth, kHeight, watch, 0, Texts);
    const int digits = canvas.Count(box, CheckColour::Text);
    EXPECT_GT(digits, 5000); // "2" in large digits
    EXPECT_EQ(canvas.Count(RECT{0, 0, box.left, kHeight}, CheckColour::Ghost), 0);

    watch.Feed(Report(300, 900, TouchFlag::Down, 7, 500'000));
    watch.Advance(2'000'000);
    ASSERT_EQ(watch.State(), GhostWatch::Phase::Finished);
    DrawGhostWatch(canvas.Get(), kWidth, kHeight, watch, 2'000'000, Texts);
    EXPECT_EQ(canvas.Count(box, CheckColour::Text), 0); // no countdown once ended
    const int radius = std::max(12, kWidth / 64);
    // The mark's ring, three pixels wide, around the ghost's place.
    ExpectPixel(canvas, 300 + radius, 900, CheckColour::Ghost, "ghost mark");
    ExpectPixel(canvas, 300, 900, CheckColour::Background, "inside the mark");
    // The next touch ends the marks.
    watch.Feed(Report(1000, 500, TouchFlag::Down, 9, 3'000'000));
    DrawGhostWatch(canvas.Get(), kWidth, kHeight, watch, 3'000'000, Texts);
    ExpectPixel(canvas, 300 + radius, 900, CheckColour::Background, "mark gone");
}

} // namespace
