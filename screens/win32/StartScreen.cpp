/*
 * Paints the start screen into a device context and measures where its texts land. DrawStartScreen
 * computes the layout, fills the gradient, then draws the title, the help block and the notice as
 * black-then-white shadowed passes in one bold italic font, and finally the size text in the dc's
 * own font. FittingFontHeight picks that font so the help block ends above the notice.
 * MeasureStartScreen repeats the same layout, font choice and formats without drawing, through
 * PlacedText, so its boxes match what DrawStartScreen paints. Both read CurrentLanguage, so a
 * language change between the two calls gives boxes for a different layout.
 */
#include "screens/win32/StartScreen.h"

#include <string>

#include "lang/LanguageArchive.h"
#include "lang/StringLookup.h"
#include "platform/AppState.h"
#include "platform/Gdi.h"
#include "platform/WideText.h"
#include "screens/HelpText.h"
#include "screens/StartScreenLayout.h"

namespace {

constexpr COLORREF kShadow = RGB(0, 0, 0);
constexpr COLORREF kText = RGB(255, 255, 255);
// Indexes into NeutralStrings, shared by drawing and measuring so both place the same texts.
constexpr int kTitleEntry = 0;
constexpr int kNoticeEntry = 22;

void DrawTextPass(HDC dc, const wchar_t* text, RECT* rect, UINT format, COLORREF colour) {
    SetTextColor(dc, colour);
    // Null text draws as an empty string, so lstrlenW and DrawTextW never see a null pointer.
    const wchar_t* shown = text ? text : L"";
    DrawTextW(dc, shown, lstrlenW(shown), rect, format);
}

const wchar_t* NeutralText(int entry) {
    const char16_t* text = NeutralStrings[entry];
    // A missing entry gives an empty text rather than null.
    return text ? AsWide(text) : L"";
}

HFONT CreateStartScreenFont(int32_t height) {
    LOGFONTW logFont = {};
    // A negative lfHeight asks for that character height without internal leading;
    // FittingFontHeight counts up from a negative value, so each step asks for a smaller font.
    logFont.lfHeight = height;
    logFont.lfWeight = FW_BOLD;
    logFont.lfItalic = 1;
    logFont.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(logFont.lfFaceName, L"Arial", LF_FACESIZE);
    return CreateFontIndirectW(&logFont);
}

// Trailing empty lines draw nothing.
int DrawnLength(const wchar_t* help) {
    // Example: "ab\r\n\r\n" gives 2; an empty or all-newline text gives 0.
    int length = lstrlenW(help);
    while (length > 0 && (help[length - 1] == L'\r' || help[length - 1] == L'\n')) {
        --length;
    }
    return length;
}

// The width sets the font, the height sets the room: on wide screens (16:9) the help block
// would run into the notice's line. Then the largest smaller font with which it ends above.
int32_t FittingFontHeight(HDC dc, const StartScreenLayout& layout, const wchar_t* help) {
    const int length = DrawnLength(help);
    const LayoutRect& area = layout.textRect;
    // Example: fontHeight -30 tries -30, -29, … up to -1, and height 0 is never tried; if none
    // fits, or a font or its metrics fail, the layout's own height is returned.
    for (int32_t height = layout.fontHeight; height < 0; ++height) {
        ScopedGdiObject<HFONT> font(CreateStartScreenFont(height));
        if (!font) {
            break;
        }
        // Declared after the font, so it is destroyed first and the font is no longer selected
        // when it is deleted.
        ScopedSelect selected(dc, font.Get());
        // A zero-height rectangle at the top: DT_CALCRECT grows only its bottom, giving the
        // wrapped block's lower edge.
        RECT block{area.left, area.top, area.right, area.top};
        DrawTextW(dc, help, length, &block, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOCLIP);
        TEXTMETRICW metrics{};
        if (!GetTextMetricsW(dc, &metrics)) {
            break;
        }
        // The notice's white pass moves up by the step.
        const int32_t noticeTop = area.bottom - metrics.tmHeight + layout.shadowStep;
        if (block.bottom <= noticeTop) {
            return height;
        }
    }
    return layout.fontHeight;
}

} // namespace

// Fewer calls than rows, so the window is covered quickly and the texts follow at once.
void FillStartScreenGradient(HDC dc, int width, int height) {
    for (int32_t step = 0; step < kGradientSteps; ++step) {
        const GradientBand band = GradientBandOfStep(step, height);
        // Empty bands, such as when there are more steps than rows, are skipped instead of filling
        // a zero-height rectangle.
        if (band.top >= band.bottom) {
            continue;
        }
        const RECT rows{0, band.top, width, band.bottom};
        SetBkColor(dc, band.colour);
        // An opaque ExtTextOutW with no characters fills the rectangle with the background colour;
        // the dc keeps the last band's colour afterwards.
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rows, nullptr, 0, nullptr);
    }
}

void DrawShadowedBlock(HDC dc, const wchar_t* text, RECT* rect, int step, UINT format) {
    if (IsRightToLeftLanguage(CurrentLanguage.load(std::memory_order_relaxed))) {
        // Added to the caller's format for both passes; MeasureStartScreen adds the same flags
        // from layout.rightToLeft.
        format |= DT_RTLREADING | DT_RIGHT;
    }
    DrawTextPass(dc, text, rect, format, kShadow);
    // Only the top-left corner moves, so the white block keeps the same bottom and right edges and
    // can wrap differently from the black one.
    rect->left += step;
    rect->top += step;
    DrawTextPass(dc, text, rect, format, kText);
}

void DrawShadowedLine(HDC dc, const wchar_t* text, RECT* rect, int step, UINT format) {
    DrawTextPass(dc, text, rect, format, kShadow);
    // The whole rectangle moves, so bottom- or right-aligned lines shift with their shadow.
    OffsetRect(rect, step, step);
    DrawTextPass(dc, text, rect, format, kText);
}

void DrawStartScreen(HDC dc, const RECT& client) {
    const StartScreenLayout layout =
        ComputeStartScreenLayout(LayoutRect{client.left, client.top, client.right, client.bottom},
                                 CurrentLanguage.load(std::memory_order_relaxed));
    RECT textRect{layout.textRect.left, layout.textRect.top, layout.textRect.right,
                  layout.textRect.bottom};

    // Painted before any text so the transparent passes draw over it.
    FillStartScreenGradient(dc, layout.width, layout.height);

    {
        const wchar_t* help = AsWide(BuildHelpText());
        // When the font cannot be made, the texts use the dc's own font and nothing is deleted.
        ScopedGdiObject<HFONT> font(CreateStartScreenFont(FittingFontHeight(dc, layout, help)));
        ScopedSelect selected(dc, font.Get());
        // Without TRANSPARENT each pass would paint its own background box over the gradient and
        // the shadow.
        SetBkMode(dc, TRANSPARENT);

        RECT title = textRect;
        DrawShadowedLine(dc, NeutralText(kTitleEntry), &title, layout.shadowStep,
                         DT_CENTER | DT_SINGLELINE);

        RECT helpRect = textRect;
        DrawShadowedBlock(dc, help, &helpRect, layout.shadowStep,
                          DT_WORDBREAK | DT_EXPANDTABS | DT_NOCLIP);

        // The trailing space is part of the measured width, so the right-aligned notice stops one
        // space short of the edge.
        const std::wstring notice = std::wstring(NeutralText(kNoticeEntry)) + L" ";
        RECT bottom = textRect;
        const UINT noticeFormat =
            layout.rightToLeft ? DT_SINGLELINE | DT_BOTTOM : DT_SINGLELINE | DT_BOTTOM | DT_RIGHT;
        DrawShadowedLine(dc, notice.c_str(), &bottom, layout.shadowStep, noticeFormat);
    }

    DEVMODEW mode = {};
    mode.dmSize = sizeof(mode);
    mode.dmDriverExtra = 0;
    // On failure the mode stays zeroed and the first line reads 0 x 0.
    EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    char16_t sizeText[kSizeTextCapacity] = {};
    // The size text is drawn after the font scope ends, so it uses the dc's own font and has no
    // shadow pass.
    const size_t length =
        FormatLocalSizeText(sizeText, static_cast<int32_t>(mode.dmPelsWidth),
                            static_cast<int32_t>(mode.dmPelsHeight), layout.width, layout.height);
    SetTextColor(dc, kText);
    DrawTextW(dc, AsWide(sizeText), static_cast<int>(length), &textRect, DT_RIGHT);
}

namespace {

// Where DrawTextW puts the text in area with the format: its extent from DT_CALCRECT, placed as
// DT_CENTER, DT_RIGHT and (single line) DT_BOTTOM place it.
RECT PlacedText(HDC dc, const wchar_t* text, int length, const RECT& area, UINT format) {
    // Zero height at the top, so DT_CALCRECT reports the text's own extent without alignment.
    RECT extent{area.left, area.top, area.right, area.top};
    DrawTextW(dc, text, length, &extent, format | DT_CALCRECT);
    const int width = extent.right - extent.left;
    const int height = extent.bottom - extent.top;
    RECT placed{area.left, area.top, area.left + width, area.top + height};
    if (format & DT_CENTER) {
        // Example: area 0..800 and a width of 300 give an offset of 250, placing the text at
        // 250..550.
        OffsetRect(&placed, (area.right - area.left - width) / 2, 0);
    } else if (format & DT_RIGHT) {
        // Example: area 0..800 and a width of 300 give an offset of 500, placing the text at
        // 500..800.
        OffsetRect(&placed, area.right - placed.right, 0);
    }
    if ((format & DT_SINGLELINE) && (format & DT_BOTTOM)) {
        // Only single-line text honours DT_BOTTOM, so only then is the box moved to the area's
        // bottom.
        OffsetRect(&placed, 0, area.bottom - placed.bottom);
    }
    return placed;
}

RECT Union(const RECT& a, const RECT& b) {
    RECT both{};
    UnionRect(&both, &a, &b);
    return both;
}

// Both passes of a shadowed line: the white one moved by the step.
RECT LineBox(HDC dc, const wchar_t* text, const RECT& area, int step, UINT format) {
    RECT white = area;
    OffsetRect(&white, step, step);
    const int length = lstrlenW(text);
    return Union(PlacedText(dc, text, length, area, format),
                 PlacedText(dc, text, length, white, format));
}

} // namespace

StartScreenBoxes MeasureStartScreen(HDC dc, const RECT& client) {
    const StartScreenLayout layout =
        ComputeStartScreenLayout(LayoutRect{client.left, client.top, client.right, client.bottom},
                                 CurrentLanguage.load(std::memory_order_relaxed));
    const RECT textRect{layout.textRect.left, layout.textRect.top, layout.textRect.right,
                        layout.textRect.bottom};
    StartScreenBoxes boxes{};
    {
        const wchar_t* help = AsWide(BuildHelpText());
        ScopedGdiObject<HFONT> font(CreateStartScreenFont(FittingFontHeight(dc, layout, help)));
        ScopedSelect selected(dc, font.Get());
        boxes.title = LineBox(dc, NeutralText(kTitleEntry), textRect, layout.shadowStep,
                              DT_CENTER | DT_SINGLELINE);
        UINT helpFormat = DT_WORDBREAK | DT_EXPANDTABS | DT_NOCLIP;
        if (layout.rightToLeft) {
            helpFormat |= DT_RTLREADING | DT_RIGHT;
        }
        // The white help pass moves only its top-left corner, matching DrawShadowedBlock.
        RECT white = textRect;
        white.left += layout.shadowStep;
        white.top += layout.shadowStep;
        // Trailing empty lines are left out, so the help box ends at its last visible line.
        const int length = DrawnLength(help);
        boxes.help = Union(PlacedText(dc, help, length, textRect, helpFormat),
                           PlacedText(dc, help, length, white, helpFormat));
        const std::wstring notice = std::wstring(NeutralText(kNoticeEntry)) + L" ";
        boxes.notice = LineBox(dc, notice.c_str(), textRect, layout.shadowStep,
                               layout.rightToLeft ? DT_SINGLELINE | DT_BOTTOM
                                                  : DT_SINGLELINE | DT_BOTTOM | DT_RIGHT);
    }
    DEVMODEW mode = {};
    mode.dmSize = sizeof(mode);
    EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    char16_t sizeText[kSizeTextCapacity] = {};
    const size_t length =
        FormatLocalSizeText(sizeText, static_cast<int32_t>(mode.dmPelsWidth),
                            static_cast<int32_t>(mode.dmPelsHeight), layout.width, layout.height);
    // Measured after the font scope closes, in the dc's own font, as DrawStartScreen draws it.
    boxes.sizeText = PlacedText(dc, AsWide(sizeText), static_cast<int>(length), textRect, DT_RIGHT);
    return boxes;
}

void PaintScreen(HDC dc, HWND window) {
    // Draws only when there is a dc and the screen index is -1; any other value leaves the dc
    // untouched.
    if (!dc || AppState.screenIndex != -1) {
        return;
    }
    RECT client{};
    GetClientRect(window, &client);
    DrawStartScreen(dc, client);
}
