/*
 * Wraps a lookup of texts by id so that a missing lookup or a missing text reads as an empty
 * string, and fills patterns or picks list items from that text.
 */
#include "diagnostics/DiagnosticsText.h"

#include "diagnostics/TextPattern.h"
#include "lang/StringLookup.h"

TextLookup DefaultTextLookup() {
    return [](int32_t id) { return LookupString(id); };
}

std::u16string TextOf(const TextLookup& lookup, int32_t id) {
    const char16_t* text = lookup ? lookup(id) : nullptr;
    return text ? std::u16string(text) : std::u16string();
}

std::u16string PatternOf(const TextLookup& lookup, int32_t id,
                         std::initializer_list<std::u16string> values) {
    return FormatPattern(TextOf(lookup, id).c_str(), values);
}

std::u16string ItemOf(const TextLookup& lookup, int32_t id, size_t index) {
    return TextItem(TextOf(lookup, id).c_str(), index);
}
