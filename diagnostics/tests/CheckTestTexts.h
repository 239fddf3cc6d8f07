/*
 * Maps each CheckText string id to a short fixed template whose %1, %2 … slots the check reports
 * fill, so a test can compare whole report lines with literal strings. Ids without a case give
 * nullptr. Narrow turns a UTF-16 line into a std::string one code unit at a time, for comparing
 * ASCII-only lines.
 */
#pragma once
// Known texts for the checks' string ids, so the tests don't depend on the shipped language.

#include <string>

#include "diagnostics/CheckStrings.h"

// Passed as the text lookup to report builders such as CoverageReport. The returned literals are
// static, so the pointers stay valid for the whole run.
inline const char16_t* CheckTestText(StringId id) {
    using namespace CheckText;
    switch (id) {
    case CellsLeft:
        return u"left %1/%2";
    case GridComplete:
        return u"all %1 in %2 s";
    case GridTitle:
        return u"GRID";
    case UntouchedRowLine:
        return u"r%1: %2";
    case UntouchedSummary:
        return u"untouched %1, %2";
    case MoreUntouched:
        return u"+%1 more";
    case GridShape:
        return u"%1x%2 band %3";
    case GridPicture:
        return u"picture %1";
    case NoGhosts:
        return u"none in %1 s";
    case GhostsSeen:
        return u"%1 ghosts in %2 s";
    case EndedEarly:
        return u"early at %1 s";
    case GhostLine:
        return u"#%1 %2 s id %3 at %4 lasted %5";
    case StillDown:
        return u"#%1 %2 s id %3 at %4 down %5";
    case WatchTitle:
        return u"WATCH";
    case SummaryLine:
        return u"max %1 mean %2 %3";
    case Millimetres:
        return u"mm";
    case Pixels:
        return u"px";
    case Pass:
        return u"PASS";
    case Fail:
        return u"FAIL";
    case SuggestCalibration:
        return u"calibrate";
    case NoPhysicalSize:
        return u"no size";
    case AccuracyTitle:
        return u"ACCURACY";
    case TargetLine:
        return u"t%1 %2 -> %3 d%4 %5 bar %6 %7";
    case TargetsTouched:
        return u"%1 of %2 targets";
    case PalmFlag:
        return u"palm";
    case PenNames:
        // Three names in one text, separated by '|'.
        return u"in contact|hovering|out of range";
    case PenWord:
        return u"pen";
    case BarOf:
        return u"(bar %1)";
    case NotTested:
        return u"NOT TESTED";
    case LinePrompt:
        return u"line %1/%2";
    case LineRefused:
        return u"strays %1 (max %2), covers %3 (min %4)";
    case LineTotals:
        return u"%1/%2 lines, max %3 on %4: %5";
    case LineTitle:
        return u"LINES";
    case LineRow:
        return u"l%1 %2 -> %3: %4 bar %5, edge %6 bar %7 %8";
    default:
        return nullptr;
    }
}

inline std::string Narrow(const std::u16string& text) {
    // Each char16_t becomes one char, so only ASCII lines come through unchanged. The grid tests
    // compare lines holding ² or – as u16string instead.
    return std::string(text.begin(), text.end());
}
