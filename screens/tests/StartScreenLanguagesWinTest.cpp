// The start screen in every language of the archive, drawn into memory at 1280 x 720 and
// 1920 x 1080: no character of its texts draws as the missing-glyph box, and no text runs into
// another. Under Wine this holds only with the fonts and font links the test prefix gets
// (scripts/lib.sh), as Windows has its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lang/LanguageArchive.h"
#include "lang/StringLookup.h"
#include "lang/win32/ArchiveLoad.h"
#include "platform/AppState.h"
#include "platform/Gdi.h"
#include "platform/WideText.h"
#include "screens/HelpText.h"
#include "screens/StartScreenLayout.h"
#include "screens/win32/StartScreen.h"
#include "tests/support/DibCanvas.h"

namespace {

using Canvas = wintest::DibCanvas;

// The pixels one character leaves, black on white, in the font (nullptr: the device context's
// own, as the size text uses it), drawn as the screen draws its texts.
std::vector<uint32_t> Picture(HFONT font, const std::wstring& character, int cell) {
    Canvas canvas(cell, cell);
    if (!canvas.Ready()) {
        return {};
    }
    RECT all{0, 0, cell, cell};
    SetBkColor(canvas.Get(), RGB(255, 255, 255));
    ExtTextOutW(canvas.Get(), 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
    ScopedSelect selected(canvas.Get(), font);
    SetBkMode(canvas.Get(), TRANSPARENT);
    SetTextColor(canvas.Get(), RGB(0, 0, 0));
    RECT at{cell / 4, cell / 4, cell, cell};
    DrawTextW(canvas.Get(), character.c_str(), static_cast<int>(character.size()), &at,
              DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    return canvas.Pixels();
}

bool Blank(const std::vector<uint32_t>& pixels) {
    for (uint32_t pixel : pixels) {
        if (pixel != 0xFFFFFF) {
            return false;
        }
    }
    return true;
}

// Characters that draw nothing by design: controls, spaces and the invisible format marks.
bool Invisible(char16_t c) {
    return c < 0x20 || c == 0x20 || c == 0xA0 || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF;
}

// The characters of the texts, each once; a surrogate pair stays one character.
std::vector<std::wstring> Characters(const std::vector<std::u16string>& texts) {
    std::set<std::u16string> seen;
    std::vector<std::wstring> characters;
    for (const std::u16string& text : texts) {
        for (size_t i = 0; i < text.size(); ++i) {
            const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size();
            std::u16string character(1, text[i]);
            if (pair) {
                character += text[++i];
            }
            if ((pair || !Invisible(character[0])) && seen.insert(character).second) {
                characters.push_back(ToWide(character));
            }
        }
    }
    return characters;
}

// Characters of the texts that draw exactly as a code point no font has: the missing-glyph box.
std::vector<std::wstring> Boxes(HFONT font, const std::vector<std::u16string>& texts, int cell) {
    const std::vector<uint32_t> box = Picture(font, L"\u0378", cell); // unassigned
    std::vector<std::wstring> boxes;
    for (const std::wstring& character : Characters(texts)) {
        if (Picture(font, character, cell) == box) {
            boxes.push_back(character);
        }
    }
    return boxes;
}

std::string Hex(const std::vector<std::wstring>& characters) {
    std::string out;
    for (const std::wstring& character : characters) {
        char code[16];
        snprintf(code, sizeof(code), " U+%04X", static_cast<unsigned>(character[0]));
        out += code;
    }
    return out;
}

std::string Show(const RECT& r) {
    char text[64];
    snprintf(text, sizeof(text), "(%ld, %ld)-(%ld, %ld)", r.left, r.top, r.right, r.bottom);
    return text;
}

bool Overlap(const RECT& a, const RECT& b) {
    RECT both{};
    return IntersectRect(&both, &a, &b) != 0;
}

HFONT StartScreenFont(int width) {
    LOGFONTW logFont = {};
    logFont.lfHeight = StartScreenFontHeight(width);
    logFont.lfWeight = FW_BOLD;
    logFont.lfItalic = 1;
    logFont.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(logFont.lfFaceName, L"Arial", LF_FACESIZE);
    return CreateFontIndirectW(&logFont);
}

std::u16string Text(const char16_t* text) {
    return text ? text : u"";
}

class StartScreenLanguages : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        AppState.instance = GetModuleHandleW(nullptr);
        ASSERT_TRUE(LoadLanguageArchive());
        ASSERT_GE(LanguageCount, 38);
    }
    void TearDown() override { CurrentLanguage.store(kReferenceLanguage); }
};

TEST_F(StartScreenLanguages, TheMissingGlyphIsSeenWhereItIsDrawn) {
    // The check finds a box where one is drawn, and none in plain Latin text.
    ScopedGdiObject<HFONT> font(StartScreenFont(1280));
    ASSERT_TRUE(font);
    EXPECT_FALSE(Blank(Picture(font.Get(), L"\u0378", 78)));
    EXPECT_EQ(Boxes(font.Get(), {u"Quillfern \u0378 \u0379"}, 78).size(), 2u);
    EXPECT_TRUE(Boxes(font.Get(), {u"Quillfern 2.82"}, 78).empty());
    EXPECT_TRUE(Boxes(nullptr, {u"Screen :1280 x 720"}, 78).empty());
}

TEST_F(StartScreenLanguages, EveryLanguageDrawsItsTextsWithoutBoxesAndNoTextRunsIntoAnother) {
    const SIZE sizes[] = {{1280, 720}, {1920, 1080}};
    int named = 0;
    for (int language = 0; language < LanguageCount; ++language) {
        if (LanguageNames[language] == nullptr) {
            continue;
        }
        ++named;
        CurrentLanguage.store(language);
        SCOPED_TRACE("language " + std::to_string(language));
        const std::vector<std::u16string> screenTexts = {
            Text(NeutralStrings[0]), Text(BuildHelpText()), Text(NeutralStrings[22])};
        const std::vector<std::u16string> sizeLabels = {Text(LookupString(16)),
                                                        Text(LookupString(17))};
        for (const SIZE& size : sizes) {
            SCOPED_TRACE(std::to_string(size.cx) + " x " + std::to_string(size.cy));
            Canvas canvas(size.cx, size.cy);
            ASSERT_TRUE(canvas.Ready());
            const RECT client{0, 0, size.cx, size.cy};
            DrawStartScreen(canvas.Get(), client);

            ScopedGdiObject<HFONT> font(StartScreenFont(size.cx));
            ASSERT_TRUE(font);
            const int cell = 3 * -StartScreenFontHeight(size.cx);
            EXPECT_EQ(Hex(Boxes(font.Get(), screenTexts, cell)), "") << "in the start-screen font";
            EXPECT_EQ(Hex(Boxes(nullptr, sizeLabels, cell)), "") << "in the size text";

            const StartScreenBoxes boxes = MeasureStartScreen(canvas.Get(), client);
            EXPECT_FALSE(Overlap(boxes.help, boxes.notice))
                << "help " << Show(boxes.help) << " notice " << Show(boxes.notice);
            EXPECT_FALSE(Overlap(boxes.sizeText, boxes.title))
                << "size " << Show(boxes.sizeText) << " title " << Show(boxes.title);
            EXPECT_LE(boxes.help.bottom, size.cy);
            EXPECT_GT(boxes.help.bottom - boxes.help.top, 200); // the block was measured
        }
    }
    EXPECT_EQ(named, 38);
}

} // namespace
