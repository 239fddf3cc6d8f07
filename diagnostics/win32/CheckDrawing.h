#pragma once
// Pictures of the guided checks. Each function draws the whole picture into a device context of
// the given size from the check's state alone, so the window's composed frame, a test's memory
// DC and the benchmark all call the same routine.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/AccuracyCheck.h"
#include "diagnostics/CoverageGrid.h"
#include "diagnostics/GhostWatch.h"

namespace CheckColour {
inline constexpr COLORREF Untouched = RGB(30, 30, 38);
inline constexpr COLORREF UntouchedBand = RGB(46, 30, 30); // the edge band's cells
inline constexpr COLORREF Touched = RGB(0, 150, 60);
inline constexpr COLORREF GridLine = RGB(80, 80, 92);
inline constexpr COLORREF Dot = RGB(255, 255, 255);
inline constexpr COLORREF Background = RGB(12, 12, 20); // the watch and the accuracy check
inline constexpr COLORREF Text = RGB(255, 255, 255);
inline constexpr COLORREF Ghost = RGB(255, 60, 60);
inline constexpr COLORREF Crosshair = RGB(255, 255, 255);
inline constexpr COLORREF WithinBar = RGB(80, 230, 110);
inline constexpr COLORREF BeyondBar = RGB(255, 50, 50);
} // namespace CheckColour

// Dark cells, the touched ones green, grid lines, a dot per kept report and the top line.
void DrawCoverageGrid(HDC dc, int width, int height, const CoverageGrid& grid,
                      CheckLookup lookup = LookupString);

// The grid's picture kept in a frame from one paint to the next: it keeps what it drew last, so
// that the next picture draws only the cells touched since, the dots added or forgotten and the
// top line where its text changed.
class CoverageGridPainter {
  public:
    // Adds to area where the picture of grid differs from the one drawn last; false when that
    // can't be told (nothing drawn at this size and layout, or so much changed that drawing all
    // of it costs less): then it is drawn whole.
    bool AddChanges(HDC dc, int width, int height, const CoverageGrid& grid, HRGN area,
                    CheckLookup lookup = LookupString);
    // Draws the picture of grid, which is then the one drawn: all of it (area nullptr), or the
    // parts that meet area over the picture drawn last, the caller clipping to area.
    void Draw(HDC dc, int width, int height, const CoverageGrid& grid, HRGN area,
              CheckLookup lookup = LookupString);
    // What the frame holds is no longer its picture.
    void Forget() { drawn_ = false; }

  private:
    bool drawn_ = false;
    int width_ = 0;
    int height_ = 0;
    std::vector<int> columns_;
    std::vector<int> rows_;
    int bandX_ = 0;
    int bandY_ = 0;
    std::vector<bool> touched_; // row by row
    std::vector<GridDot> dots_;
    std::u16string line_;
    RECT lineBox_{};
};

// The countdown in large digits while the watch runs; the result once it ended; the marks and
// the list of ghosts while the watch shows them.
void DrawGhostWatch(HDC dc, int width, int height, const GhostWatch& watch, int64_t nowUs,
                    CheckLookup lookup = LookupString);
// Where the countdown's digits stand.
RECT GhostCountdownRect(int width, int height);

// One crosshair target at a time, then every target with its landing and the summary.
void DrawAccuracyCheck(HDC dc, int width, int height, const AccuracyCheck& check,
                       CheckLookup lookup = LookupString);
// Length of a crosshair's arm from its centre, in pixels.
int CrosshairArm(int width);
// Offsets are drawn this many times their length.
inline constexpr int kArrowScale = 10;

// The grid as DrawCoverageGrid shows it, at the grid's own size, as the bytes of a PNG file;
// nothing when it can't be made.
std::optional<std::string> CoverageGridPng(const CoverageGrid& grid,
                                           CheckLookup lookup = LookupString);
