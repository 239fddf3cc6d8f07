#pragma once
// The verdict on each figure against its bar. A figure the session has not produced (too few
// reports, no rest, no closeness) is "not tested", never a pass.

#include <cstdint>
#include <optional>

#include "diagnostics/Bars.h"

struct ContactFigures;
struct Separation;

// Of the touch figures and of every guided check.
enum class Verdict { Pass, Fail, NotTested };

// The lowest report rate allowed: the display's refresh rate (0 or 1: unknown, taken as 60 Hz),
// at most the 250 Hz that is also the ceiling, so that both can hold on any display.
double RateFloorHz(double refreshHz);

// Peak contacts, or the digitizer's maximum: at least five; 0 means none seen.
Verdict JudgeContactCount(int64_t count);
// Every contact on its own, judged in time with the allowance of its times: its longest gap is
// at most one period of the floor plus the allowance, and its mean rate (taken over its span
// plus the allowance) at most 250 Hz.
Verdict JudgeRate(const ContactFigures& contact, double refreshHz);
bool RateMeanTooHigh(const ContactFigures& contact);
bool RateWorstTooLow(const ContactFigures& contact, double refreshHz);
Verdict JudgeJitter(std::optional<double> jitterMm);
// Two contacts this close, centre to centre, were told apart: shown. Never seen that close: not
// tested.
Verdict JudgeSeparation(const std::optional<Separation>& closest);
Verdict JudgeStuck(int64_t stuckContacts);
