#pragma once
// The pen's figures as text, shared by the on-screen readout and the report: rows of figures,
// each judged one with its bar and verdict. Words come from the lookup.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "diagnostics/DiagnosticsText.h"
#include "diagnostics/PenFigures.h"
#include "diagnostics/Verdicts.h"

struct PenFigureText {
    std::u16string text;
    std::u16string bar;             // "(bar ...)"; empty where the figure has none
    std::optional<Verdict> verdict; // information has none
};
using PenRow = std::vector<PenFigureText>;

// live: for the readout at nowUs: where the pen is and what it reports now, the latest contact's
// rate, and the advice to press slowly. Else for the report: the ranges it reported over the
// session, its buttons seen, and the rate of the worst-judged contact.
std::vector<PenRow> PenRows(const PenFigures& pens, bool live, int64_t nowUs,
                            const TextLookup& lookup);
// "jitter 0.12 mm (bar <= 0.3 mm) PASS"; information as it stands.
std::u16string JudgedText(const TextLookup& lookup, const PenFigureText& figure);
