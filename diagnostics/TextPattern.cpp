/*
 * Turns numbers and value lists into UTF-16 text for the diagnostics without printf. It fills
 * numbered places in patterns, picks items from "|"-separated lists, and formats fixed decimals,
 * hexadecimal, integers and seconds. FixedText is the core of the decimal path: it rounds in a
 * scaled double and hands the whole number to WholeDigits, whose base-10^9 arithmetic prints every
 * digit of doubles beyond 2^64. FormatFixed and FormatSeconds widen its ASCII result one char at a
 * time into UTF-16.
 */
#include "diagnostics/TextPattern.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

std::u16string FormatPattern(const char16_t* pattern,
                             std::initializer_list<std::u16string> values) {
    std::u16string out;
    if (pattern == nullptr) {
        return out;
    }
    // Pointers to the list's elements give indexed access for "%1" to "%9"; the elements live
    // until the call returns.
    const std::vector<const std::u16string*> at = [&] {
        std::vector<const std::u16string*> list;
        for (const std::u16string& value : values) {
            list.push_back(&value);
        }
        return list;
    }();
    for (const char16_t* p = pattern; *p != 0; ++p) {
        // p[1] is always readable: *p is not the terminator, so p[1] is at most the terminator,
        // which matches none of these tests.
        if (*p == u'%' && p[1] == u'%') {
            out += u'%';
            ++p;
            continue;
        }
        // "%1" maps to index 0. "%0", or a digit with no value such as "%4" with three values,
        // falls through: the "%" is copied and the digit follows as ordinary text.
        if (*p == u'%' && p[1] >= u'1' && p[1] <= u'9') {
            const size_t index = static_cast<size_t>(p[1] - u'1');
            if (index < at.size()) {
                out += *at[index];
                ++p;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

std::u16string TextItem(const char16_t* text, size_t index) {
    std::u16string item;
    // Each "|" either ends the wanted item or starts the next, counting index down by one. For
    // "a|b|c", index 0 returns "a" at the first "|", index 2 passes both and keeps "c", and index
    // 5 ends with 3 left and gives empty.
    for (const char16_t* p = text; p != nullptr && *p != 0; ++p) {
        if (*p != u'|') {
            item += *p;
        } else if (index-- == 0) {
            return item;
        } else {
            item.clear();
        }
    }
    // The last item has no closing "|", so it counts only when the countdown reached exactly zero;
    // a null text gives empty either way.
    return index == 0 ? item : std::u16string();
}

namespace {

// The decimal digits of a whole, non-negative double, exactly: below 2^64 through an integer,
// above it through a number in base 10^9 doubled once per binary exponent step.
std::string WholeDigits(double whole) {
    // 2^64: every whole double below it fits an unsigned long long exactly.
    if (whole < 18446744073709551616.0) {
        return std::to_string(static_cast<unsigned long long>(whole));
    }
    int exponent = 0;
    const double mantissa = std::frexp(whole, &exponent); // whole = mantissa * 2^exponent
    // frexp puts mantissa in [0.5, 1), so this is its top 29 bits, below 2^29 and so below 10^9: a
    // single limb.
    std::vector<uint32_t> limbs{static_cast<uint32_t>(std::ldexp(mantissa, 29))}; // top 29 bits
    uint64_t low = static_cast<uint64_t>(std::ldexp(mantissa, 53)) & ((uint64_t{1} << 24) - 1);
    const auto times = [&limbs](uint32_t factor, uint32_t add) {
        uint64_t carry = add;
        for (uint32_t& limb : limbs) {
            const uint64_t value = static_cast<uint64_t>(limb) * factor + carry;
            limb = static_cast<uint32_t>(value % 1000000000);
            carry = value / 1000000000;
        }
        while (carry > 0) {
            limbs.push_back(static_cast<uint32_t>(carry % 1000000000));
            carry /= 1000000000;
        }
    };
    // Shifting the top bits up 24 and adding the low 24 rebuilds the 53-bit integer mantissa.
    times(1u << 24, static_cast<uint32_t>(low)); // all 53 bits of the mantissa
    // The 53-bit integer times 2^(exponent-53) is the value. 2^70 has exponent 71 and integer
    // mantissa 2^52, doubled 18 times.
    for (int step = 53; step < exponent; ++step) {
        times(2, 0);
    }
    std::string digits = std::to_string(limbs.back());
    // Limbs below the top one are zero-padded to nine digits, most significant first.
    for (size_t i = limbs.size() - 1; i-- > 0;) {
        const std::string part = std::to_string(limbs[i]);
        digits += std::string(9 - part.size(), '0') + part;
    }
    return digits;
}

} // namespace

std::string FixedText(double value, int decimals) {
    if (!std::isfinite(value)) {
        return "-";
    }
    // Out-of-range counts are clamped: 9 acts as 6, -1 as 0.
    decimals = std::clamp(decimals, 0, 6);
    const double scale = std::pow(10.0, decimals);
    // Rounded half away from zero while the scaled value still holds every decimal; beyond 2^53
    // a double has no fraction left to round, and scaling could overflow.
    if (std::fabs(value) * scale >= 9007199254740992.0) {
        const std::string digits =
            WholeDigits(std::fabs(value)) + (decimals > 0 ? "." + std::string(decimals, '0') : "");
        return value < 0 ? "-" + digits : digits;
    }
    const double scaled = std::round(value * scale);
    std::string digits = WholeDigits(std::fabs(scaled));
    if (decimals > 0) {
        // A value with no more digits than decimals needs leading zeros. -0.004 at 2 decimals
        // rounds to -0: "0" becomes "000", then "0.00". 7 at 2 decimals gives 700, then "7.00".
        if (digits.size() <= static_cast<size_t>(decimals)) {
            digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
        }
        digits.insert(digits.size() - static_cast<size_t>(decimals), 1, '.');
    }
    // No "-" before a zero.
    return scaled < 0 ? "-" + digits : digits;
}

std::u16string FormatFixed(double value, int decimals) {
    const std::string text = FixedText(value, decimals);
    return std::u16string(text.begin(), text.end());
}

std::string HexText(uint32_t value, int minDigits) {
    std::string text;
    // The do-while gives "0" for value 0 even with minDigits 0; HexText(0x1F, 4) gives "001F".
    do {
        text.insert(text.begin(), "0123456789ABCDEF"[value & 0xF]);
        value >>= 4;
    } while (value != 0 || static_cast<int>(text.size()) < minDigits);
    return text;
}

std::u16string FormatInteger(long long value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string FormatSeconds(int64_t us, int decimals) {
    // 1234567 us at 3 decimals: 1.234567 scales to 1234.567, rounds to 1235 and prints "1.235".
    return FormatFixed(static_cast<double>(us) / 1e6, decimals);
}
