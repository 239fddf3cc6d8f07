#pragma once
// String ids of the guided checks' texts (English in resources/lang/01-english.txt).

#include "lang/StringLookup.h"

namespace CheckText {
// Coverage grid
inline constexpr StringId CellsLeft = 74;        // "%1 of %2 cells left"
inline constexpr StringId GridLeave = 75;        // "[G] leaves"
inline constexpr StringId StrokeSlowly = 76;     // advice against gaps of a too fast stroke
inline constexpr StringId GridComplete = 77;     // "All %1 cells touched in %2 s"
inline constexpr StringId GridTitle = 78;        // report title
inline constexpr StringId UntouchedRowLine = 79; // "Row %1: columns %2"
inline constexpr StringId UntouchedSummary = 10; // "Untouched: %1 cells, %2"
inline constexpr StringId MoreUntouched = 11;    // "... and %1 more untouched cells"
inline constexpr StringId GridShape = 80;        // "%1 columns x %2 rows, edge band %3"
inline constexpr StringId GridPicture = 81;      // "Picture of the grid: %1"
// Ghost watch
inline constexpr StringId HandsOff = 82;      // take everything off the screen
inline constexpr StringId WatchEndEarly = 83; // "[H] ends the watch early"
inline constexpr StringId NoGhosts = 84;      // "No ghost touches in %1 s"
inline constexpr StringId GhostsSeen = 85;    // "%1 ghost touches in %2 s"
inline constexpr StringId EndedEarly = 86;    // "Ended early after %1 s"
inline constexpr StringId GhostLine = 87;     // one ghost: number, time, id, place, duration
inline constexpr StringId StillDown = 88;     // the same for a ghost still down at the end
inline constexpr StringId WatchTitle = 89;    // report title
inline constexpr StringId PalmFlag = 113;     // shared with the touch figures: "palm"
// Accuracy check
inline constexpr StringId TargetPrompt = 93; // "Target %1 of %2: touch its centre ... and lift"
inline constexpr StringId TooFar = 94;       // a touch too far from the target
inline constexpr StringId AccuracyLeave = 95;
inline constexpr StringId SummaryLine = 96; // "Largest offset %1, mean offset %2: %3"
inline constexpr StringId Millimetres = 97; // unit symbol
inline constexpr StringId Pixels = 98;      // unit symbol
inline constexpr StringId Pass = 116;       // shared with the touch figures
inline constexpr StringId Fail = 117;
inline constexpr StringId NotTested = 118;
inline constexpr StringId SuggestCalibration = 65;
inline constexpr StringId NoPhysicalSize = 66;
inline constexpr StringId AccuracyTitle = 67;  // report title
inline constexpr StringId TargetLine = 68;     // one target of the report
inline constexpr StringId TargetsTouched = 69; // "%1 of %2 targets touched"
inline constexpr StringId PenNames = 23;       // shared with the pen's figures: "...|hovering|..."
inline constexpr StringId PenWord = 114;       // shared with the touch figures: "pen"
inline constexpr StringId BarOf = 115;         // shared with the touch figures: "(bar %1)"
// Line check
inline constexpr StringId LinePrompt = 1;    // "Line %1 of %2: ... [S] leaves"
inline constexpr StringId LineRefused = 2;   // strays %1 (at most %2), covers %3 (at least %4)
inline constexpr StringId LineTotals = 3;    // "%1 of %2 lines drawn, largest deviation %3 on ..."
inline constexpr StringId LineTitle = 5;     // report title
inline constexpr StringId LineRow = 6;       // one line of the report
inline constexpr StringId LinearityBar = 38; // "<= %1 mm, <= %2 mm within %3 mm of an edge"
} // namespace CheckText
