/*
 * Draws the guided checks' pictures with GDI: the coverage grid, the ghost watch and the accuracy
 * check, plus a PNG of the grid. The grid goes through DrawGridParts, which paints either
 * everything (area null) or only the rows, edge fills, dots and top line that meet a region.
 * GridTopLine is worked out first, so the drawing and CoverageGridPainter share one text and one
 * box. The painter keeps a copy of the last drawn layout, touched cells, dots and top line.
 * AddChanges compares the grid with that copy to build a region, and Draw paints and then records
 * the new state, so Draw must follow a successful AddChanges for the copy to match the frame.
 */
#include "diagnostics/win32/CheckDrawing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "diagnostics/CheckStrings.h"
#include "diagnostics/TextPattern.h"
#include "diagnostics/win32/CheckPicture.h"
#include "diagnostics/win32/PngEncoder.h"
#include "platform/Gdi.h"
#include "platform/WideText.h"

using namespace CheckPicture;

namespace {

// The top line of the grid and the box it may set pixels in: the whole width (it is centred
// and may wrap), its lines and the shadow's offset, and half a line beyond against overhang.
struct GridLine {
    std::u16string text;
    RECT box;
};

// When the grid reports a completion time, the text is the cell count and the seconds to one
// decimal (2500000 us gives 2.5). Otherwise it is the cells left out of the total plus the stroke
// hint. The text is then measured with DT_CALCRECT in the same font and rectangle DrawGridParts
// draws it in, so the box matches what lands on screen.
GridLine GridTopLine(HDC dc, int width, int height, const CoverageGrid& grid, CheckLookup lookup) {
    using namespace CheckText;
    GridLine line;
    if (const std::optional<int64_t> took = grid.CompletionUs()) {
        line.text = FormatPattern(CheckTextOf(lookup, GridComplete),
                                  {FormatInteger(grid.CellCount()),
                                   FormatFixed(static_cast<double>(*took) / 1e6, 1)}) +
                    kGap + CheckTextOf(lookup, GridLeave);
    } else {
        line.text =
            FormatPattern(CheckTextOf(lookup, CellsLeft),
                          {FormatInteger(grid.CellsLeft()), FormatInteger(grid.CellCount())}) +
            kGap + CheckTextOf(lookup, GridLeave) + kGap + CheckTextOf(lookup, StrokeSlowly);
    }
    const int textHeight = TextHeight(width);
    RECT measured{10, grid.BandY() + 4, width - 10, height};
    {
        // The font is selected only for the measurement; DT_CALCRECT moves measured.bottom down to
        // the wrapped text's end and draws nothing.
        ScopedSelect selected(dc, FontOf(textHeight));
        DrawTextW(dc, AsWide(line.text.c_str()), static_cast<int>(line.text.size()), &measured,
                  kCentred | DT_CALCRECT);
    }
    // Half a text line of slack above and below, plus 2 px for the shadow's offset. With 26 px
    // text, pad is 13, so the box starts 9 px above BandY() and ends 15 px below the measured
    // bottom.
    const int pad = textHeight / 2;
    line.box = {0, grid.BandY() + 4 - pad, width, measured.bottom + 2 + pad};
    return line;
}

// A 3 by 3 box around the dot's truncated pixel, matching the 3 by 3 PatBlt in DrawGridParts; a
// dot at (10.7, 5.2) covers x 9 to 11 and y 4 to 6.
RECT DotBox(const GridDot& dot) {
    const int x = static_cast<int>(dot.x);
    const int y = static_cast<int>(dot.y);
    return {x - 1, y - 1, x + 2, y + 2};
}

// True only for overlap with positive area; right and bottom are exclusive, so rectangles that
// merely share an edge do not meet.
bool Meet(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The rectangles of a region, to test many small boxes against it without a call each.
std::vector<RECT> RegionRects(HRGN region) {
    // The first call only asks for the buffer size. A zero size, or a second call that fills a
    // different size, gives an empty list, and then the partial draw skips every dot.
    const DWORD size = GetRegionData(region, 0, nullptr);
    std::vector<BYTE> data(size);
    auto* header = reinterpret_cast<RGNDATA*>(data.data());
    if (!size || GetRegionData(region, size, header) != size) {
        return {};
    }
    // The rectangles follow the header in the same buffer, rdh.nCount of them.
    const auto* rects = reinterpret_cast<const RECT*>(header->Buffer);
    return std::vector<RECT>(rects, rects + header->rdh.nCount);
}

// The picture, or the parts of it that meet area (nullptr: all of it). Every part is drawn the
// same way in both, so within area the pixels are the whole picture's.
void DrawGridParts(HDC dc, int width, int height, const CoverageGrid& grid, HRGN area,
                   const GridLine& topLine) {
    const std::vector<int>& xs = grid.ColumnEdges();
    const std::vector<int>& ys = grid.RowEdges();
    const int columns = grid.Columns();
    const int rows = grid.Rows();
    // With no area every part is wanted; otherwise RectInRegion decides, and any overlap with the
    // region counts.
    const auto wanted = [area](const RECT& r) { return !area || RectInRegion(area, &r); };
    // A row of cells is one pixel row repeated: its cells' colours with the column borders on
    // their first pixels. It goes in as a pattern brush one pixel high, so the whole row of
    // cells is one fill; under Wine a thin line costs a span per pixel row, and the borders
    // drawn as lines cost as much as the frame's fill.
    const auto colourOf = [&](int row, int column) -> uint32_t {
        if (grid.Touched({row, column})) {
            return Pixel(CheckColour::Touched);
        }
        return Pixel(grid.InEdgeBand({row, column}) ? CheckColour::UntouchedBand
                                                    : CheckColour::Untouched);
    };
    // Cells are drawn only across the part of the grid that fits in the target width; anything to
    // the right is filled plain further down.
    const int gridWidth = std::min(width, grid.Width());
    if (gridWidth > 0 && rows > 0) {
        // One buffer holds a packed DIB: the header rounded up to whole 32-bit words, then a
        // single row of gridWidth pixels. The 40-byte header takes 10 words, so pattern starts at
        // packed[10].
        std::vector<uint32_t> packed(
            (sizeof(BITMAPINFOHEADER) + sizeof(uint32_t) - 1) / sizeof(uint32_t) + gridWidth);
        auto* header = reinterpret_cast<BITMAPINFOHEADER*>(packed.data());
        header->biSize = sizeof(BITMAPINFOHEADER);
        header->biWidth = gridWidth;
        header->biHeight = 1;
        header->biPlanes = 1;
        header->biBitCount = 32;
        header->biCompression = BI_RGB;
        uint32_t* pattern = packed.data() + sizeof(BITMAPINFOHEADER) / sizeof(uint32_t);
        const uint32_t line = Pixel(CheckColour::GridLine);
        for (int row = 0; row < rows; ++row) {
            if (!wanted(RECT{0, ys[row], gridWidth, ys[row + 1]})) {
                continue;
            }
            // Each cell's pixels take its colour, and then the first pixel of every column but the
            // first becomes the column border. A column spanning xs 40 to 80 paints 40 to 79 and
            // then puts the line colour at 40.
            for (int column = 0; column < columns; ++column) {
                const uint32_t colour = colourOf(row, column);
                const int right = std::min(xs[column + 1], gridWidth);
                for (int x = xs[column]; x < right; ++x) {
                    pattern[x] = colour;
                }
                if (column > 0 && xs[column] < gridWidth) {
                    pattern[xs[column]] = line;
                }
            }
            // The row border on the first pixel row of every row but the first.
            const int top = row > 0 ? ys[row] + 1 : 0;
            if (row > 0) {
                Fill(dc, RECT{0, ys[row], gridWidth, ys[row] + 1}, CheckColour::GridLine);
            }
            // The brush is made again for every row because the pattern buffer changed; the brush
            // repeats the one-pixel row down the whole height of the cells.
            ScopedGdiObject<HBRUSH> brush(CreateDIBPatternBrushPt(packed.data(), DIB_RGB_COLORS));
            // The cells start below the border's pixel row, or at 0 for the first row; a row with
            // edges 100 and 150 gets its border at 100 and the pattern over 101 to 149.
            const RECT cells{0, top, gridWidth, ys[row + 1]};
            if (brush) {
                FillRect(dc, &cells, brush.Get());
            } else {
                // If the pattern brush can't be made, the row falls back to the plain untouched
                // colour, without the touched cells or the column borders.
                Fill(dc, cells, CheckColour::Untouched);
            }
        }
    }
    // The strips right of and below the grid are filled plain, each only where wanted. The lower
    // strip spans just gridWidth, since the right strip already covers the full height.
    if (width > gridWidth && wanted(RECT{gridWidth, 0, width, height})) {
        Fill(dc, RECT{gridWidth, 0, width, height}, CheckColour::Untouched);
    }
    if (height > grid.Height() && wanted(RECT{0, grid.Height(), gridWidth, height})) {
        Fill(dc, RECT{0, grid.Height(), gridWidth, height}, CheckColour::Untouched);
    }
    {
        // Dots are tested against the region's own rectangles instead of with one RectInRegion
        // call each. A dot that overlaps any rectangle is drawn whole, and the caller's clip keeps
        // it inside area.
        const std::vector<RECT> parts = area ? RegionRects(area) : std::vector<RECT>{};
        ScopedGdiObject<HBRUSH> dotBrush(CreateSolidBrush(CheckColour::Dot));
        ScopedSelect selected(dc, dotBrush.Get());
        for (size_t i = 0; i < grid.DotCount(); ++i) {
            const RECT box = DotBox(grid.Dot(i));
            if (area && std::none_of(parts.begin(), parts.end(),
                                     [&](const RECT& part) { return Meet(box, part); })) {
                continue;
            }
            // PATCOPY paints the selected white brush over the dot's 3 by 3 box.
            PatBlt(dc, box.left, box.top, 3, 3, PATCOPY);
        }
    }
    // The top line goes on last, over cells and dots, and only when its padded box meets area.
    if (!wanted(topLine.box)) {
        return;
    }
    ScopedSelect selected(dc, FontOf(TextHeight(width)));
    // It is drawn in the same rectangle and font GridTopLine measured in, so the text and its
    // shadow fall inside topLine.box.
    DrawShadowed(dc, topLine.text, RECT{10, grid.BandY() + 4, width - 10, height}, kCentred,
                 CheckColour::Text);
}

// Beyond this many changed boxes a picture is drawn whole: the region grows costly to build.
constexpr size_t kMostChangedBoxes = 256;

} // namespace

// No area, so every part of the picture is drawn.
void DrawCoverageGrid(HDC dc, int width, int height, const CoverageGrid& grid, CheckLookup lookup) {
    DrawGridParts(dc, width, height, grid, nullptr, GridTopLine(dc, width, height, grid, lookup));
}

// Any change in size, column or row edges, or band position may have moved every cell, so the
// method gives up and the picture is drawn whole. Otherwise each cell whose touched state differs
// from touched_ adds its rectangle from the stored edges; row 2, column 3 of a 10-column grid is
// touched_[23].
bool CoverageGridPainter::AddChanges(HDC dc, int width, int height, const CoverageGrid& grid,
                                     HRGN area, CheckLookup lookup) {
    if (!drawn_ || width != width_ || height != height_ || grid.ColumnEdges() != columns_ ||
        grid.RowEdges() != rows_ || grid.BandX() != bandX_ || grid.BandY() != bandY_) {
        return false;
    }
    std::vector<RECT> boxes;
    const int columns = grid.Columns();
    for (int row = 0; row < grid.Rows(); ++row) {
        for (int column = 0; column < columns; ++column) {
            if (grid.Touched({row, column}) !=
                touched_[static_cast<size_t>(row) * columns + column]) {
                boxes.push_back(
                    {columns_[column], rows_[row], columns_[column + 1], rows_[row + 1]});
            }
        }
    }
    // Kept dots in a ring: a new one takes the place of the oldest once the ring is full.
    const size_t dots = std::max(grid.DotCount(), dots_.size());
    // Dots are compared index by index against the kept ones. A dot that moved, appeared or
    // vanished adds its old box and its new box, so the old one is painted over and the new one
    // drawn. The loop stops once the count passes the limit, because the picture is then drawn
    // whole.
    for (size_t i = 0; i < dots && boxes.size() <= kMostChangedBoxes; ++i) {
        const bool before = i < dots_.size();
        const bool now = i < grid.DotCount();
        if (before && now && grid.Dot(i).x == dots_[i].x && grid.Dot(i).y == dots_[i].y) {
            continue;
        }
        if (before) {
            boxes.push_back(DotBox(dots_[i]));
        }
        if (now) {
            boxes.push_back(DotBox(grid.Dot(i)));
        }
    }
    const GridLine line = GridTopLine(dc, width, height, grid, lookup);
    // When the top line's text or box changes, both the old and the new box are added, so the
    // cells beneath cover the old text and the new text is drawn.
    if (line.text != line_ || !EqualRect(&line.box, &lineBox_)) {
        boxes.push_back(lineBox_);
        boxes.push_back(line.box);
    }
    // With 300 changed boxes, for example, this returns false before any region is built.
    if (boxes.size() > kMostChangedBoxes) {
        return false;
    }
    // One scratch region is reset to each box and OR-ed into area, so area becomes the union of
    // the changed boxes. With no boxes, area stays as the caller passed it.
    ScopedGdiObject<HRGN> box(CreateRectRgn(0, 0, 0, 0));
    if (!box) {
        return false;
    }
    for (const RECT& b : boxes) {
        SetRectRgn(box.Get(), b.left, b.top, b.right, b.bottom);
        CombineRgn(area, area, box.Get(), RGN_OR);
    }
    return true;
}

// Paints the picture, whole or within area, and then copies everything AddChanges compares, so the
// next call measures against exactly this picture.
void CoverageGridPainter::Draw(HDC dc, int width, int height, const CoverageGrid& grid, HRGN area,
                               CheckLookup lookup) {
    const GridLine line = GridTopLine(dc, width, height, grid, lookup);
    DrawGridParts(dc, width, height, grid, area, line);
    drawn_ = true;
    width_ = width;
    height_ = height;
    columns_ = grid.ColumnEdges();
    rows_ = grid.RowEdges();
    bandX_ = grid.BandX();
    bandY_ = grid.BandY();
    // touched_ is laid out row by row, Columns() entries per row, which is the index AddChanges
    // reads.
    touched_.assign(static_cast<size_t>(grid.Rows()) * grid.Columns(), false);
    for (int row = 0; row < grid.Rows(); ++row) {
        for (int column = 0; column < grid.Columns(); ++column) {
            touched_[static_cast<size_t>(row) * grid.Columns() + column] =
                grid.Touched({row, column});
        }
    }
    dots_.resize(grid.DotCount());
    for (size_t i = 0; i < grid.DotCount(); ++i) {
        dots_[i] = grid.Dot(i);
    }
    line_ = line.text;
    lineBox_ = line.box;
}

// The middle of the screen: a quarter in from each side, a third down from the top and a quarter
// up from the bottom. A 1280 by 800 screen gives left 320, top 266, right 960, bottom 600.
RECT GhostCountdownRect(int width, int height) {
    return RECT{width / 4, height / 3, width - width / 4, height - height / 4};
}

// Clears to the background and then stacks text from the top margin, adding each DrawShadowed
// height to listTop so the event list starts below whatever was drawn. While the watch runs it
// shows two headings and the countdown. When it has finished it shows the result lines, in ghost
// red if any ghost was found and green otherwise.
void DrawGhostWatch(HDC dc, int width, int height, const GhostWatch& watch, int64_t nowUs,
                    CheckLookup lookup) {
    using namespace CheckText;
    Fill(dc, RECT{0, 0, width, height}, CheckColour::Background);
    const int textHeight = TextHeight(width);
    const int margin = 30;
    const HFONT font = FontOf(textHeight);
    const HFONT large = FontOf(textHeight * 2);

    int listTop = margin;
    if (watch.State() == GhostWatch::Phase::Watching) {
        {
            ScopedSelect selected(dc, large);
            listTop += DrawShadowed(dc, CheckTextOf(lookup, HandsOff),
                                    RECT{margin, margin, width - margin, height}, kCentred,
                                    CheckColour::Text);
        }
        {
            ScopedSelect selected(dc, font);
            listTop += DrawShadowed(dc, CheckTextOf(lookup, WatchEndEarly),
                                    RECT{margin, listTop + textHeight / 2, width - margin, height},
                                    kCentred, CheckColour::Text) +
                       textHeight / 2;
        }
        // The digits fill most of the countdown's box.
        const RECT box = GhostCountdownRect(width, height);
        // The digits are 90% of the box's height: a box 334 px tall gives 300 px digits.
        ScopedSelect selected(dc, FontOf((box.bottom - box.top) * 9 / 10));
        DrawShadowed(dc, FormatInteger(watch.SecondsLeft(nowUs)), box,
                     DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, CheckColour::Text);
    } else if (watch.State() == GhostWatch::Phase::Finished) {
        ScopedSelect selected(dc, large);
        for (const std::u16string& line : GhostResultLines(watch, lookup)) {
            listTop +=
                DrawShadowed(dc, line, RECT{margin, listTop, width - margin, height}, kCentred,
                             watch.GhostCount() > 0 ? CheckColour::Ghost : CheckColour::WithinBar);
        }
    }
    // The marks and the list appear only when the watch shows them; otherwise the text above is
    // the whole picture.
    if (!watch.MarksShown()) {
        return;
    }

    const std::vector<GhostEvent>& events = watch.Events();
    // The ring's radius grows with the width but is never below 12 px; 1280 wide gives 20.
    const int radius = std::max(12, width / 64);
    {
        ScopedGdiObject<HPEN> pen(CreatePen(PS_SOLID, 3, CheckColour::Ghost));
        ScopedSelect selectedPen(dc, pen.Get());
        ScopedSelect selectedBrush(dc, GetStockObject(NULL_BRUSH));
        ScopedSelect selectedFont(dc, font);
        for (size_t i = 0; i < events.size(); ++i) {
            const int x = static_cast<int>(events[i].x);
            const int y = static_cast<int>(events[i].y);
            // Ellipse excludes its right and bottom edges, hence the +1 that keeps the ring even
            // around (x, y).
            Ellipse(dc, x - radius, y - radius, x + radius + 1, y + radius + 1);
            // Marks are numbered from 1, at the upper right of each ring, the same numbers the
            // list below uses.
            DrawShadowed(dc, FormatInteger(static_cast<long long>(i + 1)),
                         RECT{x + radius, y - radius - textHeight, width, height},
                         DT_LEFT | DT_SINGLELINE | DT_NOPREFIX, CheckColour::Ghost);
        }
    }
    // The list, as many lines as fit below the text above it.
    ScopedSelect selected(dc, font);
    int y = listTop + textHeight;
    // y starts one text line below the text above. The loop stops before a line would cross height
    // minus margin, so later events are left out.
    for (size_t i = 0; i < events.size() && y + textHeight <= height - margin; ++i) {
        y += DrawShadowed(dc, GhostEventLine(i + 1, events[i], lookup),
                          RECT{margin, y, width - margin, height},
                          DT_LEFT | DT_SINGLELINE | DT_NOPREFIX, CheckColour::Text);
    }
}

// The arm grows with the width but is at least 20 px; 1920 wide gives 40.
int CrosshairArm(int width) {
    return std::max(20, width / 48);
}

namespace {

// Draws the shaft between the rounded end points. For shafts of 4 px or more it adds two barbs at
// the tip; shorter ones stay plain lines.
void DrawArrow(HDC dc, double x0, double y0, double x1, double y1, COLORREF colour) {
    ScopedGdiObject<HPEN> pen(CreatePen(PS_SOLID, 2, colour));
    ScopedSelect selected(dc, pen.Get());
    const int ax = static_cast<int>(std::lround(x0));
    const int ay = static_cast<int>(std::lround(y0));
    const int bx = static_cast<int>(std::lround(x1));
    const int by = static_cast<int>(std::lround(y1));
    DrawLine(dc, ax, ay, bx, by);
    const double length = std::hypot(x1 - x0, y1 - y0);
    if (length < 4) {
        return;
    }
    // Two barbs at 30 degrees off the shaft, a quarter of it long but at most 14 px.
    const double head = std::min(14.0, length / 4);
    const double angle = std::atan2(y1 - y0, x1 - x0);
    // 0.5236 rad is 30 degrees, and adding pi points the barbs from the tip back toward the start.
    // A 40 px shaft gets 10 px barbs, and an 80 px shaft is capped at 14 px.
    for (double side : {-0.5236, 0.5236}) {
        const double a = angle + 3.14159265358979 + side;
        DrawLine(dc, bx, by, bx + static_cast<int>(std::lround(head * std::cos(a))),
                 by + static_cast<int>(std::lround(head * std::sin(a))));
    }
}

} // namespace

// Until every target is hit, it shows only the current target's crosshair and the prompt lines.
// After that it shows every target with its scaled landing arrow, its labels, any hover marker and
// the summary.
void DrawAccuracyCheck(HDC dc, int width, int height, const AccuracyCheck& check,
                       CheckLookup lookup) {
    using namespace CheckText;
    Fill(dc, RECT{0, 0, width, height}, CheckColour::Background);
    const int textHeight = TextHeight(width);
    const int margin = 30;
    const int arm = CrosshairArm(width);
    ScopedSelect selectedFont(dc, FontOf(textHeight));
    const std::vector<AccuracyTarget>& targets = check.Targets();
    // With no targets, only the cleared background is left.
    if (targets.empty()) {
        return;
    }

    if (!check.Done()) {
        const AccuracyTarget& target = targets[check.Current()];
        const int x = static_cast<int>(target.x);
        const int y = static_cast<int>(target.y);
        DrawCrosshair(dc, x, y, arm, CheckColour::Crosshair);
        std::vector<std::pair<std::u16string, COLORREF>> lines;
        lines.push_back({FormatPattern(CheckTextOf(lookup, TargetPrompt),
                                       {FormatInteger(check.Current() + 1),
                                        FormatInteger(AccuracyCheck::kTargetCount)}) +
                             kGap + CheckTextOf(lookup, AccuracyLeave),
                         CheckColour::Text});
        if (check.LastRefused()) {
            lines.push_back({CheckTextOf(lookup, TooFar), CheckColour::BeyondBar});
        }
        if (!check.InMillimetres()) {
            lines.push_back({CheckTextOf(lookup, NoPhysicalSize), CheckColour::Text});
        }
        // The lines stand at the top unless the target is there; then they move to the middle.
        int top = margin;
        // block is one line more than the lines to draw, at 1.25 text lines each; two lines with
        // 26 px text give 97 px. If the crosshair's top reaches into margin plus block, the text
        // starts block above the middle instead.
        const int block = static_cast<int>(lines.size() + 1) * textHeight * 5 / 4;
        if (y - arm < margin + block) {
            top = height / 2 - block;
        }
        for (const auto& [text, colour] : lines) {
            top +=
                DrawShadowed(dc, text, RECT{margin, top, width - margin, height}, kCentred, colour);
        }
        return;
    }

    const auto colourOf = [](bool within) {
        return within ? CheckColour::WithinBar : CheckColour::BeyondBar;
    };
    for (size_t i = 0; i < targets.size(); ++i) {
        const AccuracyTarget& target = targets[i];
        const AccuracyLanding& landing = check.Landings()[i];
        const COLORREF colour = colourOf(landing.withinBar);
        const int x = static_cast<int>(target.x);
        const int y = static_cast<int>(target.y);
        DrawCrosshair(dc, x, y, arm / 2, CheckColour::GridLine);
        // The arrow runs from the target toward the landing at kArrowScale times the offset, so a
        // 1.5 px miss draws a 15 px arrow.
        DrawArrow(dc, target.x, target.y, target.x + kArrowScale * (landing.x - target.x),
                  target.y + kArrowScale * (landing.y - target.y), colour);
        // The offset beside the target, on the side toward the middle of the screen; a pen's
        // hover below it, where the hover is marked as a ring, as far out as the landing.
        const bool right = x < width / 2;
        const bool below = y < height / 2;
        // The label sits on the side toward the centre: to the right of a target in the left half,
        // or right-aligned to end at the arm for a target in the right half. It is half an arm
        // below or above the target, and a box below is two lines tall so the hover label fits.
        RECT box{right ? x + arm / 2 : 0, below ? y + arm / 2 : y - arm / 2 - textHeight,
                 right ? width : x - arm / 2, below ? y + arm / 2 + textHeight * 2 : y - arm / 2};
        const UINT format = (right ? DT_LEFT : DT_RIGHT) | DT_SINGLELINE | DT_NOPREFIX;
        DrawShadowed(dc, LandingLabel(check, i, lookup), box, format, colour);
        if (const std::optional<AccuracyHover>& hover = landing.hover) {
            const COLORREF hoverColour = colourOf(hover->withinBar);
            // The hover point is scaled from the target by the same factor as the landing, so both
            // markers share one scale.
            const double hx = target.x + kArrowScale * (hover->x - target.x);
            const double hy = target.y + kArrowScale * (hover->y - target.y);
            DrawCrosshair(dc, static_cast<int>(hx), static_cast<int>(hy), 6, hoverColour, 2);
            // The hover label goes one text line further from the target than the landing's label.
            OffsetRect(&box, 0, below ? textHeight : -textHeight);
            DrawShadowed(dc, HoverLabel(check, i, lookup), box, format, hoverColour);
        }
    }
    // The summary between the upper halfway targets and the centre.
    const AccuracySummary summary = check.Summary();
    // Starts two text lines above three eighths of the height; 800 px tall with 26 px text gives
    // 248.
    int top = height * 3 / 8 - textHeight * 2;
    top += DrawShadowed(dc, AccuracySummaryLine(check, lookup),
                        RECT{margin, top, width - margin, height}, kCentred,
                        summary.pass ? CheckColour::WithinBar : CheckColour::BeyondBar);
    if (summary.suggestCalibration) {
        top += DrawShadowed(dc, CheckTextOf(lookup, SuggestCalibration),
                            RECT{margin, top, width - margin, height}, kCentred, CheckColour::Text);
    }
    if (!check.InMillimetres()) {
        DrawShadowed(dc, CheckTextOf(lookup, NoPhysicalSize),
                     RECT{margin, top, width - margin, height}, kCentred, CheckColour::Text);
    }
}

// Draws the full grid at its own size into a top-down 32-bit DIB selected into a memory DC, then
// encodes its pixels. A zero or negative size, or any GDI object that can't be made, gives
// nothing.
std::optional<std::string> CoverageGridPng(const CoverageGrid& grid, CheckLookup lookup) {
    const int width = grid.Width();
    const int height = grid.Height();
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    ScopedMemoryDC memory(nullptr);
    void* bits = nullptr;
    ScopedGdiObject<HBITMAP> bitmap(CreateTopDownDib(width, height, &bits));
    if (!memory.Get() || !bitmap || !bits) {
        return std::nullopt;
    }
    {
        ScopedSelect selected(memory.Get(), bitmap.Get());
        DrawCoverageGrid(memory.Get(), width, height, grid, lookup);
        // GdiFlush makes the batched GDI drawing reach the DIB's memory before the bits are read.
        GdiFlush();
    }
    // The DIB's pixels read 0x00RRGGBB, as the encoder takes them; the unused top byte may hold
    // anything GDI left there.
    uint32_t* pixels = static_cast<uint32_t*>(bits);
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i) {
        pixels[i] &= 0x00FFFFFF;
    }
    return EncodePng(width, height, pixels);
}
