/*
 * Shared drawing helpers for the check pictures: a text height that scales with the width, a small
 * cache of bold fonts, colour conversion to DIB pixels, opaque fills, shadowed text and
 * crosshairs.
 */
#include "diagnostics/win32/CheckPicture.h"

#include <algorithm>

#include "diagnostics/CheckStrings.h"
#include "platform/Gdi.h"
#include "platform/WideText.h"

namespace CheckPicture {

// 26 px at 1280 wide, scaled linearly with a floor of 14: 640 wide gives 13, so 14.
int TextHeight(int width) {
    return std::max(14, width * 26 / 1280);
}

HFONT FontOf(int height) {
    struct Entry {
        int height;
        HFONT font;
    };
    // Eight slots, looked up by exact height. On a miss, the slots are replaced in turn and each
    // slot's old font is deleted.
    static Entry cache[8] = {};
    static int next = 0;
    for (const Entry& entry : cache) {
        if (entry.font && entry.height == height) {
            return entry.font;
        }
    }
    LOGFONTW logFont = {};
    logFont.lfHeight = -height;
    logFont.lfWeight = FW_BOLD;
    logFont.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(logFont.lfFaceName, L"Arial", LF_FACESIZE);
    const HFONT font = CreateFontIndirectW(&logFont);
    if (!font) {
        return nullptr;
    }
    // The oldest entry makes room; it is not selected anywhere between two pictures.
    Entry& slot = cache[next];
    next = (next + 1) % 8;
    if (slot.font) {
        DeleteObject(slot.font);
    }
    slot = {height, font};
    return font;
}

uint32_t Pixel(COLORREF colour) {
    // Swaps the red and blue bytes: RGB(0, 150, 60) is 0x003C9600 and becomes 0x0000963C.
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

void Fill(HDC dc, const RECT& rect, COLORREF colour) {
    // ExtTextOutW with ETO_OPAQUE fills in the background colour without a brush.
    SetBkColor(dc, colour);
    ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
}

// Draws the text in black 2 px right and down, then in colour at rect; the height returned is the
// coloured pass's.
int DrawShadowed(HDC dc, const std::u16string& text, RECT rect, UINT format, COLORREF colour) {
    SetBkMode(dc, TRANSPARENT);
    const int step = 2;
    RECT shadow = rect;
    OffsetRect(&shadow, step, step);
    SetTextColor(dc, RGB(0, 0, 0));
    DrawTextW(dc, AsWide(text.c_str()), static_cast<int>(text.size()), &shadow, format);
    SetTextColor(dc, colour);
    return DrawTextW(dc, AsWide(text.c_str()), static_cast<int>(text.size()), &rect, format);
}

std::u16string UnitText(bool millimetres, CheckLookup lookup) {
    return CheckTextOf(lookup, millimetres ? CheckText::Millimetres : CheckText::Pixels);
}

void DrawLine(HDC dc, int x0, int y0, int x1, int y1) {
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

void DrawCrosshair(HDC dc, int x, int y, int arm, COLORREF colour, int width, bool filled) {
    ScopedGdiObject<HPEN> pen(CreatePen(PS_SOLID, width, colour));
    ScopedGdiObject<HBRUSH> fill(filled ? CreateSolidBrush(colour) : nullptr);
    ScopedSelect selectedPen(dc, pen.Get());
    ScopedSelect selectedBrush(dc, fill ? static_cast<HGDIOBJ>(fill.Get())
                                        : GetStockObject(NULL_BRUSH));
    DrawLine(dc, x - arm, y, x + arm + 1, y);
    DrawLine(dc, x, y - arm, x, y + arm + 1);
    const int ring = arm / 2;
    Ellipse(dc, x - ring, y - ring, x + ring + 1, y + ring + 1);
}

} // namespace CheckPicture
