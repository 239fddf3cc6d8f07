#include "lang/StringLookup.h"

#include <algorithm>

std::atomic<LanguageIndex> CurrentLanguage{kReferenceLanguage};
std::array<std::atomic<const char16_t*>, kStringSlots> FileStrings{};
std::atomic<bool> FileStringsActive{false};

namespace {

// "str:", the id (below kStringSlots: at most three digits), "?" and the terminator.
constexpr size_t kMissingTextSize = 4 + 3 + 1 + 1;
using MissingTexts = std::array<std::array<char16_t, kMissingTextSize>, kStringSlots>;

constexpr MissingTexts MakeMissingTexts() {
    MissingTexts texts{};
    for (size_t id = 0; id < kStringSlots; ++id) {
        char16_t* out = texts[id].data();
        for (char16_t c : u"str:") {
            if (c != 0) {
                *out++ = c;
            }
        }
        if (id >= 100) {
            *out++ = static_cast<char16_t>(u'0' + id / 100);
        }
        if (id >= 10) {
            *out++ = static_cast<char16_t>(u'0' + id / 10 % 10);
        }
        *out++ = static_cast<char16_t>(u'0' + id % 10);
        *out++ = u'?';
        *out = 0;
    }
    return texts;
}

// One constant text per id, made while compiling: the window thread and the drawing thread may
// both ask at once, and a text stays valid for as long as anyone holds it.
constexpr MissingTexts kMissingTexts = MakeMissingTexts();

} // namespace

const char16_t* LookupString(StringId id) {
    // Callers pass 0..127; anything past the table's slots finds nothing rather than reading
    // outside it.
    const bool inTable = id >= 0 && id < kStringSlots;
    if (FileStringsActive.load()) {
        if (!inTable) {
            return nullptr;
        }
        const char16_t* text = FileStrings[static_cast<size_t>(id)].load();
        return text != nullptr ? text : kMissingTexts[static_cast<size_t>(id)].data();
    }
    if (!inTable) {
        return nullptr;
    }
    const LanguageIndex language = CurrentLanguage.load(std::memory_order_relaxed);
    if (language >= 0 && language < kMaxLanguages && language < LanguageCount) {
        const char16_t* text = LanguageStrings[language][id];
        if (text != nullptr) {
            return text;
        }
    }
    return LanguageStrings[kReferenceLanguage][id];
}

HeldString::HeldString(StringId id) {
    if (const char16_t* text = LookupString(id)) {
        text_ = text;
        found_ = true;
    }
}

LanguageIndex DefaultLanguageIndex(uint16_t languageId) {
    struct PrimaryLanguage {
        uint16_t primary;
        LanguageIndex index;
    };
    static constexpr PrimaryLanguage kTable[] = {
        {0x01, 18}, // Arabic
        {0x04, 3},  // Chinese, every sub-language
        {0x05, 27}, // Czech
        {0x06, 9},  // Danish
        {0x07, 0},  // German
        {0x08, 21}, // Greek
        {0x0A, 4},  // Spanish
        {0x0B, 26}, // Finnish
        {0x0C, 35}, // French
        {0x0D, 25}, // Hebrew
        {0x0E, 34}, // Hungarian
        {0x10, 2},  // Italian
        {0x11, 6},  // Japanese
        {0x12, 15}, // Korean
        {0x13, 13}, // Dutch
        {0x14, 14}, // Norwegian
        {0x15, 19}, // Polish
        {0x16, 12}, // Portuguese
        {0x19, 16}, // Russian
        {0x1A, 36}, // Croatian, Serbian, Bosnian
        {0x1D, 5},  // Swedish
        {0x1E, 17}, // Thai
        {0x1F, 28}, // Turkish
        {0x21, 31}, // Indonesian
        {0x29, 29}, // Persian
        {0x2A, 7},  // Vietnamese
        {0x36, 23}, // Afrikaans
        {0x39, 24}, // Hindi
        {0x3C, 11}, // Irish
        {0x3E, 30}, // Malay
        {0x52, 33}, // Welsh
        {0x64, 32}, // Filipino
    };
    const uint16_t primary = languageId & 0x3FF;
    for (const PrimaryLanguage& entry : kTable) {
        if (entry.primary == primary) {
            return entry.index;
        }
    }
    return kReferenceLanguage;
}
