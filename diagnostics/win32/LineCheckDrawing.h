#pragma once
// The line check's picture, drawn from the check's state alone. While it runs: the line asked
// for, thin, with a ring at its start and a crosshair at its end, the strokes being drawn, the
// lines done so far and the prompt. Once done: every line with its fitted line (wide, green
// within its bars, red beyond), its drawn points over it (white) and, where a point breaks its
// bar, its deviation from the fitted line drawn kDeviationScale times as long (red), the
// largest deviation beside each line and the summary line.

#include <windows.h>

#include "diagnostics/LineCheck.h"

inline constexpr int kDeviationScale = 10;

void DrawLineCheck(HDC dc, int width, int height, const LineCheck& check,
                   CheckLookup lookup = LookupString);
// The start mark's ring around the line's first end, in pixels.
int LineMarkRadius(int width);
