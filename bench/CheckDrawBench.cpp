// Times a coverage-grid frame against a bare frame copy of the same size, in the same run.
// Grid frame, as the window draws it while a finger strokes: two more reports fed, the kept
// picture drawn again where they changed it (CoverageGridPainter), then one BitBlt of the whole
// frame to the window. Baseline: one black FillRect into the same memory DC and one BitBlt of
// it to the window. For information, the whole picture drawn afresh each frame beside them.
// Target: the grid frame at most 1.3x the bare one at both sizes with 396 touched cells.
// Run under Wine in a display of at least 3840 x 2160 (e.g. Xvfb :77 -screen 0 3840x2160x24).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/BenchSupport.h"
#include "diagnostics/win32/CheckDrawing.h"
#include "lang/win32/ArchiveLoad.h"
#include "platform/AppState.h"
#include "platform/Gdi.h"

namespace {

using bench::Median;
using bench::TimeBlock;

// A grid as a user leaves it halfway: every other row stroked across, with dotCount reports
// spread along the strokes (the oldest forgotten past the kept number).
CoverageGrid HalfStrokedGrid(int width, int height, int dotCount) {
    CoverageGrid grid(width, height, ScaleFromSize(344, 194, width, height));
    const std::vector<int>& ys = grid.RowEdges();
    std::vector<int> rows;
    for (int row = 0; row < grid.Rows(); row += 2) {
        rows.push_back((ys[row] + ys[row + 1]) / 2);
    }
    const int perRow = std::max(1, dotCount / static_cast<int>(rows.size()));
    for (int y : rows) {
        for (int i = 0; i < perRow; ++i) {
            TouchSample s;
            s.flags = TouchFlag::Move;
            s.clientX = (i + 0.5) * width / perRow;
            s.clientY = y + (i % 7) - 3;
            grid.Feed(s);
        }
    }
    return grid;
}

bool Measure(HINSTANCE instance, int width, int height, int blocks, int frames) {
    const HWND window = bench::OpenWindow(instance, L"QuillfernCheckBench", width, height);
    if (!window) {
        return false;
    }
    const RECT client{0, 0, width, height};
    ScopedWindowDC windowDC(window);
    ScopedMemoryDC memory(windowDC.Get());
    ScopedGdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(windowDC.Get(), width, height));
    ScopedSelect selected(memory.Get(), bitmap.Get());
    const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));

    const auto bare = [&] {
        FillRect(memory.Get(), &client, black);
        BitBlt(windowDC.Get(), 0, 0, width, height, memory.Get(), 0, 0, SRCCOPY);
    };
    const int dotCounts[] = {0, 2000, static_cast<int>(CoverageGrid::kMaxDots)};
    for (int dots : dotCounts) {
        CoverageGrid grid = HalfStrokedGrid(width, height, dots);
        const int touched = grid.CellCount() - grid.CellsLeft();
        const size_t dotsAtStart = grid.DotCount();
        // The stroke goes on along the stroked rows, 9 px a report: new dots, the oldest
        // forgotten once the ring is full, the cells touched already.
        const std::vector<int>& ys = grid.RowEdges();
        int report = 0;
        const auto feed = [&] {
            for (int i = 0; i < 2; ++i, ++report) {
                const int row = (report * 9 / width) % ((grid.Rows() + 1) / 2) * 2;
                TouchSample sample;
                sample.flags = TouchFlag::Move;
                sample.clientX = (report * 9) % width;
                sample.clientY = (ys[row] + ys[row + 1]) / 2 + report % 5 - 2;
                grid.Feed(sample);
            }
        };
        CoverageGridPainter painter;
        const auto gridFrame = [&] {
            feed();
            ScopedGdiObject<HRGN> area(CreateRectRgn(0, 0, 0, 0));
            if (painter.AddChanges(memory.Get(), width, height, grid, area.Get())) {
                SelectClipRgn(memory.Get(), area.Get());
                painter.Draw(memory.Get(), width, height, grid, area.Get());
                SelectClipRgn(memory.Get(), nullptr);
            } else {
                painter.Draw(memory.Get(), width, height, grid, nullptr);
            }
            BitBlt(windowDC.Get(), 0, 0, width, height, memory.Get(), 0, 0, SRCCOPY);
        };
        const auto wholeFrame = [&] {
            feed();
            DrawCoverageGrid(memory.Get(), width, height, grid);
            BitBlt(windowDC.Get(), 0, 0, width, height, memory.Get(), 0, 0, SRCCOPY);
        };
        for (int i = 0; i < 3; ++i) {
            wholeFrame();
            bare();
        }
        // Blocks of the sides alternate, so that load from other processes hits them alike.
        std::vector<double> gridTimes;
        std::vector<double> bareTimes;
        std::vector<double> wholeTimes;
        for (int i = 0; i < blocks; ++i) {
            wholeTimes.push_back(TimeBlock(frames, wholeFrame));
            painter.Forget(); // the whole frames drew over it
            gridFrame();
            gridTimes.push_back(TimeBlock(frames, gridFrame));
            bareTimes.push_back(TimeBlock(frames, bare));
        }
        const double g = Median(gridTimes);
        const double b = Median(bareTimes);
        const double w = Median(wholeTimes);
        const double gFast = *std::min_element(gridTimes.begin(), gridTimes.end());
        const double bFast = *std::min_element(bareTimes.begin(), bareTimes.end());
        std::printf("%4d x %4d  %3d x %2d cells, %3d touched, %4zu dots  grid %7.3f ms  "
                    "bare %7.3f ms  ratio %4.2f (fastest blocks %6.3f / %6.3f = %4.2f)  %s  "
                    "(whole picture each frame %7.3f ms, %4.2f)\n",
                    width, height, grid.Columns(), grid.Rows(), touched, dotsAtStart, g, b, g / b,
                    gFast, bFast, gFast / bFast,
                    g / b <= 1.3 ? "target <= 1.3 met" : "target <= 1.3 MISSED", w, w / b);
    }
    DestroyWindow(window);
    return true;
}

} // namespace

int main() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    bench::RegisterWindowClass(instance, L"QuillfernCheckBench", bench::QuietWindowProc);
    // The top line's text is part of the frame: the archive's strings must be there.
    AppState.instance = instance;
    if (!LoadLanguageArchive()) {
        std::printf("the language archive did not load\n");
        return 1;
    }
    std::printf("coverage grid frame vs bare FillRect + BitBlt; ms per frame, median of "
                "alternating blocks\n");
    bool ok = Measure(instance, 1920, 1080, 31, 10);
    ok = Measure(instance, 3840, 2160, 31, 10) && ok;
    return ok ? 0 : 1;
}
