/*
 * Supplies the core's tests with an id-to-English table, a lookup over it, a builder for touch
 * samples, and a way to read readout lines as plain strings. English() wraps EnglishTexts() in a
 * TextLookup that builders call per id. Sample() produces inputs whose screen and client positions
 * are the same. LineTexts() runs each ReadoutLine's Text() through Narrow(), which spells a few
 * symbols in ASCII so assertions can use plain string literals.
 */
#pragma once
// Known texts for the builders, and scripted input streams, shared by the core's tests.

#include <cstdint>
#include <map>
#include <string>

#include <vector>

#include "diagnostics/DiagnosticsText.h"
#include "diagnostics/Readout.h"
#include "diagnostics/TouchSample.h"

namespace diagtest {

// The English texts of the ids, as the archive has them.
inline const std::map<int32_t, std::u16string>& EnglishTexts() {
    // A function-local static, built once on first use. Its strings therefore outlive every call,
    // which the c_str() pointers handed out by English() depend on. The ids are not contiguous (7
    // to 39 and 100 to 127), hence a map rather than an array.
    static const std::map<int32_t, std::u16string> texts = {
        {100, u"Contacts: %1"},
        {101, u"peak %1"},
        {102, u"digitizer maximum %1"},
        {103, u"beyond ten slots %1"},
        {104, u"#%1 at %2, %3 px"},
        {105, u"%1 Hz mean, %2 Hz worst"},
        {106, u"size %1 \u00d7 %2 mm"},
        {107, u"jitter %1 mm"},
        {108, u"stuck: no input for %1 s"},
        {109, u"stroke straightness %1 mm over %2 mm"},
        {110, u"closest two: %1 mm apart, centre to centre"},
        {111, u"%1 mm edge to edge"},
        {112, u"primary"},
        {113, u"palm"},
        {114, u"pen"},
        {115, u"(bar %1)"},
        {116, u"PASS"},
        {117, u"FAIL"},
        {118, u"NOT TESTED"},
        {119, u"Millimetres from %1"},
        {120, u"the monitor's raw DPI, %1 \u00d7 %2"},
        {121, u"the display's reported size, %1 \u00d7 %2 mm"},
        {122, u"No physical size known: millimetre figures left out"},
        {123, u"[I] figures off   [R] report   [W] touch settings"},
        {124, u"Quillfern touch report, %1"},
        {125, u"Windows %1"},
        {126, u"Display %1 \u00d7 %2 at %3 Hz"},
        {127, u"Digitizer: %1; maximum touches %2"},
        {30, u"Input from %1, times from %2"},
        {31, u"Inputs: %1, of which the CSV keeps the most recent %2"},
        {32, u"System"},
        {33, u"Session figures"},
        {34, u"Contacts"},
        {35, u"The report could not be written:\n%1"},
        {36, u"stuck contacts %1"},
        {37, u"the arrival time (QueryPerformanceCounter): rates approximate, allowance %1 ms"},
        {38, u"\u2264 %1 mm, \u2264 %2 mm within %3 mm of an edge"},
        {39, u"no touch digitizer reported"},
        {7, u"the input time broke at %1 s"},
        {8, u"%1 inputs not measured (%2 with unusable values)"},
        {9, u"lifts lost %1"},
        {12, u"Windows takes 3- and 4-finger touches: turn off its touch gestures in Settings"},
        {13, u"Windows touch settings: %1 (1 on, 0 off, - not set)"},
        {14, u"interrupted"},
        {15, u"palm contacts %1"},
        {18, u"pointer frames"},
        {19, u"frames %1, coalesced %2, window late %3 times, pen contacts %4"},
        {20, u"longest frame gap %1 ms, frames %2 to %3"},
        {21, u"canceled by the system %1"},
        {22, u"the digitizer's extent, %1 \u00d7 %2 mm"},
        {23, u"in contact|hovering|out of range|hover seen|no hover seen|the tip never reported "
             u"contact: hover only|Pen|stuck at %1"},
        {24, u"pressure sweep: %1 levels, rose slowly over %2 %%, largest step %3 %%"},
        {25, u"back to 0 at lift: %1 of %2"},
        {26, u"Press the tip slowly from light to hard (about 5 s), then lift"},
    };
    // Returned by reference, so every caller shares the one table and no copy is made per lookup.
    return texts;
}

// The lambda captures nothing and only reads the static table. An id missing from the table yields
// nullptr.
inline TextLookup English() {
    return [](int32_t id) -> const char16_t* {
        const auto found = EnglishTexts().find(id);
        return found == EnglishTexts().end() ? nullptr : found->second.c_str();
    };
}

// Screen and client coordinates are set equal, as if the window sat at the screen's origin. Fields
// not set here keep TouchSample's own defaults.
inline TouchSample Sample(int64_t timeUs, uint32_t id, double x, double y, uint32_t flags) {
    TouchSample s;
    s.timeUs = timeUs;
    s.id = id;
    s.flags = flags;
    s.screenX = x;
    s.screenY = y;
    s.clientX = x;
    s.clientY = y;
    return s;
}

// Keeps ASCII as it is and maps ≤, ≥, ×, … and ° to "<=", ">=", "x", "..." and "deg". For example,
// u"size 3 × 4 mm" becomes "size 3 x 4 mm". Any other non-ASCII unit, including each half of a
// surrogate pair, becomes one '?'. Assertions can therefore still see that such a character was
// there.
inline std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c == u'\u2264') {
            out += "<=";
        } else if (c == u'\u2265') {
            out += ">=";
        } else if (c == u'\u00d7') {
            out += "x";
        } else if (c == u'\u2026') {
            out += "...";
        } else if (c == u'\u00b0') {
            out += "deg";
        } else {
            out += "?";
        }
    }
    return out;
}

// The readout's lines as plain text, in order.
inline std::vector<std::string> LineTexts(const std::vector<ReadoutLine>& lines) {
    // One string per readout line, in the readout's order, so tests can index or compare the whole
    // vector.
    std::vector<std::string> texts;
    for (const ReadoutLine& l : lines) {
        texts.push_back(Narrow(l.Text()));
    }
    return texts;
}

} // namespace diagtest
