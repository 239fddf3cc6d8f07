#include "diagnostics/TextPattern.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

std::u16string FormatPattern(const char16_t* pattern,
                             std::initializer_list<std::u16string> values) {
    std::u16string out;
    if (pattern == nullptr) {
        return out;
    }
    const std::vector<const std::u16string*> at = [&] {
        std::vector<const std::u16string*> list;
        for (const std::u16string& value : values) {
            list.push_back(&value);
        }
        return list;
    }();
    for (const char16_t* p = pattern; *p != 0; ++p) {
        if (*p == u'%' && p[1] == u'%') {
            out += u'%';
            ++p;
            continue;
        }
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

std::u16string FormatFixed(double value, int decimals) {
    if (!std::isfinite(value)) {
        return u"-";
    }
    decimals = std::clamp(decimals, 0, 6);
    // Rounded here, half away from zero, while the scaled value still holds every decimal;
    // beyond 2^53 a double has no fraction left to round.
    const double scale = std::pow(10.0, decimals);
    double rounded = value;
    if (std::fabs(value * scale) < 9007199254740992.0) {
        rounded = std::round(value * scale) / scale;
    }
    if (rounded == 0) {
        rounded = 0.0; // no "-0.0"
    }
    // The largest double has 309 digits before the point: the length is asked for first.
    const int length = std::snprintf(nullptr, 0, "%.*f", decimals, rounded);
    if (length <= 0) {
        return u"-";
    }
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(buffer.data(), buffer.size(), "%.*f", decimals, rounded);
    buffer.resize(static_cast<size_t>(length));
    return std::u16string(buffer.begin(), buffer.end());
}

std::u16string FormatInteger(long long value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

std::u16string FormatSeconds(int64_t us, int decimals) {
    return FormatFixed(static_cast<double>(us) / 1e6, decimals);
}
