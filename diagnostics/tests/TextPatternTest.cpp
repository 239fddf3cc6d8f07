/*
 * Tests the text helpers and PhysicalScale. FormatPattern fills %1, %2 and so on from a value
 * list, turns %% into %, and leaves any marker without a value as written. TextItem picks one item
 * of a '|'-separated list, empty when it is missing. FormatFixed, FixedText and FormatSeconds
 * round half away from zero and never print a negative zero, and the printf comparison checks
 * their digits over many magnitudes. HexText and the PhysicalScale sources, which give millimetres
 * or nothing, close the file.
 */
#include "diagnostics/PhysicalScale.h"
#include "diagnostics/TextPattern.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace {

// Each UTF-16 unit becomes one char, which keeps the ASCII test texts intact.
std::string Narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

TEST(TextPattern, PlacesTakeTheirValuesAndFaultyPatternsStayReadable) {
    struct Case {
        const char16_t* pattern;
        const char* expected;
    } cases[] = {
        {u"%1 of %2", "a of b"},
        {u"%2, then %1, %1 again", "b, then a, a again"},
        {u"100%% at %1", "100% at a"},
        {u"%3 has no value", "%3 has no value"},
        {u"lone % and %x and trailing %", "lone % and %x and trailing %"},
        {u"%0 is no place", "%0 is no place"},
        {u"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.pattern));
        // With two values, %3 has nothing to take and is printed as written.
        EXPECT_EQ(Narrow(FormatPattern(c.pattern, {u"a", u"b"})), c.expected);
    }
    // A null pattern gives an empty string, not a crash.
    EXPECT_EQ(FormatPattern(nullptr, {u"a"}), u"");
}

// A list of names under one id: a translation with fewer items gives nothing for the missing
// ones, never a neighbour's name.
TEST(TextPattern, ItemsOfAListOfNames) {
    struct Case {
        const char16_t* text;
        size_t index;
        const char* expected;
    } cases[] = {
        {u"in contact|hovering|out of range", 0, "in contact"},
        {u"in contact|hovering|out of range", 1, "hovering"},
        {u"in contact|hovering|out of range", 2, "out of range"},
        {u"in contact|hovering|out of range", 3, ""},
        {u"a||c", 1, ""},
        {u"a||c", 2, "c"},
        {u"only", 0, "only"},
        {u"", 0, ""},
        {u"trailing|", 1, ""},
        {nullptr, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // An index past the last item, an empty item between bars, and a null list all give "".
        EXPECT_EQ(Narrow(TextItem(c.text, c.index)), c.expected) << c.index;
    }
}

TEST(TextPattern, NumbersRoundHalfAwayFromZeroWithoutNegativeZero) {
    // 1.25 to one decimal rounds away from zero, to 1.3.
    EXPECT_EQ(FormatFixed(1.25, 1), u"1.3");
    EXPECT_EQ(FormatFixed(-1.25, 1), u"-1.3");
    // -0.04 rounds to negative zero, which prints without its sign.
    EXPECT_EQ(FormatFixed(-0.04, 1), u"0.0");
    EXPECT_EQ(FormatFixed(125.0, 0), u"125");
    EXPECT_EQ(FormatFixed(std::nan(""), 2), u"-");
    EXPECT_EQ(FormatInteger(-42), u"-42");
    // The argument is microseconds: 2,250,000 us is 2.25 s, and -1.5 s rounds away from zero to
    // -2.
    EXPECT_EQ(FormatSeconds(2'250'000, 2), u"2.25");
    EXPECT_EQ(FormatSeconds(-1'500'000, 0), u"-2");
}

// No number is cut or garbled, however large; what isn't a number reads "-".
TEST(TextPattern, HugeAndNonFiniteNumbers) {
    const std::u16string huge = FormatFixed(1e308, 2);
    // 1e308 has 309 integer digits, plus ".00".
    ASSERT_EQ(huge.size(), 309u + 3u);
    EXPECT_EQ(huge.substr(0, 6), u"100000");
    EXPECT_EQ(huge.substr(huge.size() - 3), u".00");
    // The most negative double has 309 digits plus its sign.
    EXPECT_EQ(FormatFixed(-1.7976931348623157e308, 0).size(), 310u);
    // Near 1e17 doubles are 16 apart, so the added 0.5 is lost and the fraction is .0.
    EXPECT_EQ(FormatFixed(1e17 + 0.5, 1), u"100000000000000000.0");
    EXPECT_EQ(FormatFixed(std::numeric_limits<double>::infinity(), 1), u"-");
    EXPECT_EQ(FormatFixed(-std::numeric_limits<double>::infinity(), 1), u"-");
    EXPECT_EQ(FixedText(0.0004, 3), "0.000");
    // -0.0005 rounds away from zero, to -0.001.
    EXPECT_EQ(FixedText(-0.0005, 3), "-0.001");
    EXPECT_EQ(FixedText(7.0, 6), "7.000000");
    EXPECT_EQ(FixedText(7.25, 9), "7.250000"); // at most six decimals
    // Negative decimals count as zero, so -3.5 becomes -4.
    EXPECT_EQ(FixedText(-3.5, -1), "-4");
    EXPECT_EQ(FixedText(1e303, 6).size(), 304u + 7u); // past the largest double once scaled
    // The width is a minimum: digits are uppercase and zero-padded, and never cut (0x12345 keeps
    // all five).
    EXPECT_EQ(HexText(0x9, 4), "0009");
    EXPECT_EQ(HexText(0xC1, 2), "C1");
    EXPECT_EQ(HexText(0x12345, 2), "12345");
    EXPECT_EQ(HexText(0, 1), "0");
}

// The digits come without printf; they must be what printf gives for the value rounded first,
// as the texts were written before: over many magnitudes, and whole numbers past 2^64 digit
// for digit.
TEST(TextPattern, FixedNumbersMatchPrintfOfTheRoundedValue) {
    // Rounds first, then formats with printf. A rounded zero is replaced by +0.0 so that printf
    // prints no minus sign.
    const auto printed = [](double value, int decimals) {
        const double scale = std::pow(10.0, decimals);
        const double rounded = std::round(value * scale) / scale;
        char text[400];
        std::snprintf(text, sizeof(text), "%.*f", decimals, rounded == 0 ? 0.0 : rounded);
        return std::string(text);
    };
    // A fixed seed makes the 47,600 compared values the same on every run.
    std::mt19937_64 random(20);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    int compared = 0;
    for (int magnitude = -7; magnitude <= 9; ++magnitude) {
        for (int i = 0; i < 400; ++i) {
            const double value = unit(random) * std::pow(10.0, magnitude);
            for (int decimals = 0; decimals <= 6; ++decimals) {
                ASSERT_EQ(FixedText(value, decimals), printed(value, decimals))
                    << value << " with " << decimals;
                ++compared;
            }
        }
    }
    // Exact halves and decimals that lie just off a half in binary, such as 1.005 and 2.675, at
    // every precision.
    for (double half : {0.5, 1.5, 2.5, -2.5, 0.125, 1.005, 2.675, 1e-7, 123456.785}) {
        for (int decimals = 0; decimals <= 6; ++decimals) {
            EXPECT_EQ(FixedText(half, decimals), printed(half, decimals)) << half;
        }
    }
    EXPECT_EQ(compared, 17 * 400 * 7);
    // 9007199254740993 is 2^53 + 1, which a double stores as 2^53, and 18446744073709551616 is
    // 2^64. Each must print every digit printf gives.
    for (double whole : {9007199254740993.0, 18446744073709551616.0, 1e20, 3.1e25, 1.7e308,
                         -98765432109876543210.0}) {
        char text[400];
        std::snprintf(text, sizeof(text), "%.0f", whole);
        EXPECT_EQ(FixedText(whole, 0), text) << whole;
    }
}

TEST(PhysicalScale, SourcesGiveMillimetresOrNothing) {
    const PhysicalScale dpi = ScaleFromDpi(96, 96);
    EXPECT_TRUE(dpi.Known());
    // 96 px at 96 dpi is one inch, 25.4 mm.
    EXPECT_NEAR(dpi.ToMmX(96), 25.4, 1e-9);
    const PhysicalScale size = ScaleFromSize(344, 194, 1920, 1080);
    EXPECT_EQ(size.source, ScaleSource::DeviceSize);
    EXPECT_NEAR(size.ToMmY(1080), 194, 1e-9);
    // A zero or negative dimension in any source leaves the scale unknown.
    EXPECT_FALSE(ScaleFromDpi(0, 96).Known());
    EXPECT_FALSE(ScaleFromSize(344, 0, 1920, 1080).Known());
    EXPECT_FALSE(ScaleFromSize(344, 194, 1920, -1).Known());
    EXPECT_FALSE(PhysicalScale{}.Known());
}

} // namespace
