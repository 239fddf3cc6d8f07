// The help text and the touch error text, over small hand-made tables and over the archive the
// build packs from resources/lang.

#include "screens/HelpText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lang/LanguageArchive.h"
#include "lang/StringLookup.h"

namespace {

// A null result becomes the visible marker "<null>", so a missing text fails the comparison with a
// readable message instead of building a string from a null pointer.
std::u16string Show(const char16_t* text) {
    return text ? std::u16string(text) : u"<null>";
}

// Two units per line break, so CrLf(24) is 48 units long.
std::u16string CrLf(int count) {
    std::u16string text;
    for (int i = 0; i < count; ++i) {
        text += u"\r\n";
    }
    return text;
}

// Language 1 (the reference) has "E<id>" for ids 40..63 except 50 and 44; language 0 has
// "G<id>" for a few of them.
class HelpTextTest : public testing::Test {
  protected:
    // The archive is reset first so no table from an earlier test survives. Ids 44 and 50 are left
    // unset in both languages so the tests can see how a text found nowhere is laid out.
    void SetUp() override {
        ResetLanguageArchive();
        LanguageCount = 2;
        for (int id = 40; id <= 63; ++id) {
            if (id == 50 || id == 44) {
                continue;
            }
            english[id] = Tagged(u'E', id);
            // The table holds a pointer into the fixture's own string, which lives until the
            // fixture is destroyed, after TearDown has reset the archive.
            LanguageStrings[1][id] = english[id].c_str();
        }
        // German covers only these ids. Every other id falls back to the reference language, as
        // the fallback test below expects.
        for (int id : {40, 51, 56, 61}) {
            german[id] = Tagged(u'G', id);
            LanguageStrings[0][id] = german[id].c_str();
        }
        CurrentLanguage = 1;
    }

    // FileStrings and FileStringsActive are cleared here because the translation-file test sets
    // them. Otherwise a later test would look its texts up in that table.
    void TearDown() override {
        ResetLanguageArchive();
        CurrentLanguage = 1;
        FileStringsActive = false;
        for (auto& entry : FileStrings) {
            entry = nullptr;
        }
    }

    // The tag, then the id's digits. Built by appending: a literal put in front of a
    // temporary string is an insert at its start, which GCC 12 takes for an overlapping copy
    // (-Wrestrict) once it is inlined at -O3.
    static std::u16string Tagged(char16_t tag, int id) {
        // For example, Tagged(u'E', 40) gives "E40".
        std::u16string text(1, tag);
        for (const char c : std::to_string(id)) {
            text += static_cast<char16_t>(c);
        }
        return text;
    }

    // Sixty-four entries cover ids 0 to 63, the highest id the tests use.
    std::u16string english[64];
    std::u16string german[64];
};

// Ids 40 to 56 give 17 lines. Add the 2 leading breaks and the 5 extra blank lines after 51, 52,
// 53, 55 and 56, and that makes the 24 breaks counted elsewhere. Ids 57 and up are not part of the
// help text.
const std::u16string kReferenceHelp = u"\r\n\r\n"
                                      u"E40\r\nE41\r\nE42\r\nE43\r\n"
                                      u"\r\n" // 44: in no language
                                      u"E45\r\nE46\r\nE47\r\nE48\r\nE49\r\n"
                                      u"\r\n" // 50
                                      u"E51\r\n\r\n"
                                      u"E52\r\n\r\n"
                                      u"E53\r\n\r\n"
                                      u"E54\r\n"
                                      u"E55\r\n\r\n"
                                      u"E56\r\n\r\n";

TEST_F(HelpTextTest, LinesInOrderWithTheirEmptyLines) {
    EXPECT_EQ(Show(BuildHelpText()), kReferenceHelp);
}

TEST_F(HelpTextTest, SecondCallGivesTheSameTextNotADoubledOne) {
    // Show copies the text before the second call, so the comparison still holds if both calls
    // hand back the same buffer.
    const std::u16string first = Show(BuildHelpText());
    EXPECT_EQ(Show(BuildHelpText()), first);
    EXPECT_EQ(first, kReferenceHelp);
}

TEST_F(HelpTextTest, FollowsTheLanguageWithReferenceFallback) {
    // This asserts the reference result first, so a failure after the switch is caused by the
    // language and not by the setup.
    ASSERT_EQ(Show(BuildHelpText()), kReferenceHelp);
    CurrentLanguage = 0;
    EXPECT_EQ(Show(BuildHelpText()), u"\r\n\r\n"
                                     u"G40\r\nE41\r\nE42\r\nE43\r\n\r\n"
                                     u"E45\r\nE46\r\nE47\r\nE48\r\nE49\r\n\r\n"
                                     u"G51\r\n\r\nE52\r\n\r\nE53\r\n\r\nE54\r\nE55\r\n\r\n"
                                     u"G56\r\n\r\n");
    CurrentLanguage = 1;
    EXPECT_EQ(Show(BuildHelpText()), kReferenceHelp);
}

TEST_F(HelpTextTest, EmptyAndMissingTextsLeaveEmptyLines) {
    // An empty text and a null one end the same way: the line keeps only its break.
    LanguageStrings[1][43] = u""; // set but empty
    LanguageStrings[1][52] = nullptr;
    LanguageStrings[1][56] = nullptr;
    EXPECT_EQ(Show(BuildHelpText()), u"\r\n\r\n"
                                     u"E40\r\nE41\r\nE42\r\n\r\n\r\n"
                                     u"E45\r\nE46\r\nE47\r\nE48\r\nE49\r\n\r\n"
                                     u"E51\r\n\r\n\r\n\r\nE53\r\n\r\nE54\r\nE55\r\n\r\n"
                                     u"\r\n\r\n");
    // Nothing at all: the line structure alone, 2 + 17 + 5 line breaks.
    ResetLanguageArchive();
    // With no tables at all, only the 24 line breaks are left.
    EXPECT_EQ(Show(BuildHelpText()), CrLf(24));
}

TEST_F(HelpTextTest, TranslationFileShowsItsGapsByNumber) {
    // Once the file is active, its table stands alone. Id 41 shows as "str:41?" even though
    // language 1 has "E41", and id 50 shows the same way.
    FileStrings[40] = u"F40";
    FileStringsActive = true;
    const std::u16string help = Show(BuildHelpText());
    // That is 4 + 3 + 2 + 7 + 2 = 18 units: the leading breaks, "F40", a break, "str:41?" and a
    // break.
    EXPECT_EQ(help.substr(0, 18), u"\r\n\r\nF40\r\nstr:41?\r\n");
    EXPECT_NE(help.find(u"str:50?\r\nstr:51?\r\n\r\nstr:52?"), std::u16string::npos);
}

TEST_F(HelpTextTest, TouchErrorTextNumbersThreeLines) {
    // Plain line feeds here, and ids 61 to 63 are numbered 1 to 3.
    EXPECT_EQ(Show(BuildTouchErrorText()), u"\n\n1. E61\n\n2. E62\n\n3. E63\n\n");
    // Built again, not appended to what the first call left.
    EXPECT_EQ(Show(BuildTouchErrorText()), u"\n\n1. E61\n\n2. E62\n\n3. E63\n\n");
    CurrentLanguage = 0;
    EXPECT_EQ(Show(BuildTouchErrorText()), u"\n\n1. G61\n\n2. E62\n\n3. E63\n\n");
    LanguageStrings[1][62] = nullptr;
    // A null text leaves its number with nothing after it.
    EXPECT_EQ(Show(BuildTouchErrorText()), u"\n\n1. G61\n\n2. \n\n3. E63\n\n");
    ResetLanguageArchive();
    EXPECT_EQ(Show(BuildTouchErrorText()), u"\n\n1. \n\n2. \n\n3. \n\n");
}

TEST_F(HelpTextTest, TouchErrorTextStaysInsideItsBuffer) {
    const std::u16string huge(3000, u'x');
    LanguageStrings[1][61] = huge.c_str();
    LanguageStrings[1][62] = huge.c_str();
    const char16_t* text = BuildTouchErrorText();
    const std::u16string got = Show(text);
    // There is room for capacity - 1 units and the terminator. The 5-unit prefix "\n\n1. " and the
    // x's of the first text fill it, so nothing of the second or third line is left.
    ASSERT_EQ(got.size(), kTouchErrorCapacity - 1);
    EXPECT_EQ(got, u"\n\n1. " + std::u16string(kTouchErrorCapacity - 1 - 5, u'x'));

    // Cut just inside a surrogate pair: the lone high half is dropped, and the unit it leaves
    // takes the first line feed of the next piece.
    std::u16string pairs(kTouchErrorCapacity - 1 - 5 - 1, u'y');
    // The y's end at unit capacity - 2 after the 5-unit prefix. That leaves one unit, which is
    // room for the high half but not the low half of the pair.
    pairs += u"\U0001F600";
    LanguageStrings[1][61] = pairs.c_str();
    const std::u16string cut = Show(BuildTouchErrorText());
    EXPECT_EQ(cut, u"\n\n1. " + std::u16string(kTouchErrorCapacity - 1 - 5 - 1, u'y') + u"\n");
}

// The texts as the build packs them.
class ShippedTexts : public testing::Test {
  protected:
    void SetUp() override {
        // If the file cannot be opened, the vector comes out empty and the size check below fails
        // with the path shown.
        std::ifstream in(QUILLFERN_ARCHIVE_TEXT, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                      std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 1000u) << QUILLFERN_ARCHIVE_TEXT;
        // Each pair of bytes is read low byte first. An odd trailing byte is dropped by the
        // halving.
        std::u16string text(bytes.size() / 2, u'\0');
        for (size_t i = 0; i < text.size(); ++i) {
            text[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                            static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
        }
        LoadArchiveFromText(text);
        // The shipped archive must hold at least 38 languages.
        ASSERT_GE(LanguageCount, 38);
        CurrentLanguage = 1;
    }
    void TearDown() override {
        ResetLanguageArchive();
        CurrentLanguage = 1;
    }
};

TEST_F(ShippedTexts, EnglishHelpText) {
    EXPECT_EQ(Show(BuildHelpText()),
              u"\r\n\r\n"
              u"This is a small program, but an effective solution!\r\n"
              u"How to quickly test your touchscreen for the multi-touch function \r\n"
              u"<< \r\n"
              u"\r\n"
              u"Touch your touchscreen with one or more fingers \r\n"
              u"to start the test \r\n"
              u"\r\n"
              u"By touching and testing all touchscreen areas with one or more fingers\r\n"
              u"you can ensure that the touchscreen has no errors.\r\n"
              u">> \r\n"
              u"[I] Figures  [R] Report  [G] Grid  [H] Ghosts  [A] Accuracy  [S] Lines\r\n"
              u"[F11] Full screen on / off\r\n\r\n"
              u"Use the [D] key to uninstall / remove the program \r\n\r\n"
              u"[ESC]=Exit / [L]=Sprache / Language \r\n\r\n"
              u"[Enter] More free tools from the Quillfern project \r\n"
              u"[T]=Translate / Translate \r\n\r\n"
              u"Open the touch screen calibration with the [C] key\r\n\r\n");
}

TEST_F(ShippedTexts, EnglishTouchErrorText) {
    EXPECT_EQ(Show(BuildTouchErrorText()),
              u"\n\n1. No touch screen was recognized "
              u"\n\n2. Check on the PC whether the USB cable is connected"
              u"\n\n3. And whether the touch screen driver is installed correctly \n\n");
}

TEST_F(ShippedTexts, ArabicHelpTextAndEveryLanguagesLineStructure) {
    CurrentLanguage = 18;
    const std::u16string arabic = Show(BuildHelpText());
    EXPECT_EQ(arabic.substr(0, 4), u"\r\n\r\n");
    // The text from unit 4 up to the next break is the first line without its breaks.
    EXPECT_EQ(
        arabic.substr(4, arabic.find(u"\r\n", 4) - 4),
        u"\u0625\u0646\u0647 \u0628\u0631\u0646\u0627\u0645\u062C \u0635\u063A\u064A\u0631\u060C "
        u"\u0644\u0643\u0646\u0647 \u062D\u0644 \u0641\u0639\u0651\u0627\u0644!");
    // Whatever the language: 2 + 17 + 5 line breaks, and no text brings a break of its own.
    for (LanguageIndex language = 0; language < LanguageCount; ++language) {
        // SCOPED_TRACE labels any failure with the index of the language being checked.
        SCOPED_TRACE(language);
        CurrentLanguage = language;
        const std::u16string help = Show(BuildHelpText());
        size_t breaks = 0;
        // The search restarts two units past each match, so "\r\n\r\n" counts as two breaks and no
        // break is counted twice.
        for (size_t at = help.find(u"\r\n"); at != std::u16string::npos;
             at = help.find(u"\r\n", at + 2)) {
            ++breaks;
        }
        EXPECT_EQ(breaks, 24u);
        // Every language ends with the blank line that follows id 56.
        EXPECT_EQ(help.substr(help.size() - 4), u"\r\n\r\n");
    }
}

} // namespace
