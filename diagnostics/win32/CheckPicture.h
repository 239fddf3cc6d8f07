#pragma once
// The pieces every guided check's picture is drawn with: its fonts, fills, shadowed text and
// crosshairs. Only the window's thread draws the checks.

#include <windows.h>

#include <cstdint>
#include <string>

#include "diagnostics/CheckSection.h"

namespace CheckPicture {

// Bold Arial scaled with the width as on the start screen, never below a readable size.
int TextHeight(int width);
// Fonts by height, made once and kept for the life of the process: a new font every frame
// would have its glyphs rasterised again every frame.
HFONT FontOf(int height);
// A window colour (0x00BBGGRR) as a 32-bit DIB pixel (0x00RRGGBB).
uint32_t Pixel(COLORREF colour);
void Fill(HDC dc, const RECT& rect, COLORREF colour);
// Text with a black shadow, so it reads over green and dark cells alike. Returns the height
// DrawTextW reports.
int DrawShadowed(HDC dc, const std::u16string& text, RECT rect, UINT format, COLORREF colour);

inline constexpr UINT kCentred = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX;
inline constexpr const char16_t* kGap = u"     ";

// "mm" or "px" as the language writes them.
std::u16string UnitText(bool millimetres, CheckLookup lookup);

// A line with the current pen; LineTo leaves out the end pixel.
void DrawLine(HDC dc, int x0, int y0, int x1, int y1);
// Two lines through (x, y) with a ring around it, each line one pixel further so its end shows;
// a pen this wide, the ring filled where asked. Every pixel lies within arm + 2 * width of (x, y).
void DrawCrosshair(HDC dc, int x, int y, int arm, COLORREF colour, int width = 1,
                   bool filled = false);

} // namespace CheckPicture
