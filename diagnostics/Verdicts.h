#pragma once
// The verdict on each figure against its bar. A figure the session has not produced (too few
// reports, no rest, no stroke) is "not tested", never a pass.

#include <cstdint>
#include <optional>

#include "diagnostics/Bars.h"

struct StrokeMeasure;
struct ContactFigures;
struct Separation;

enum class Verdict { Pass, Fail, NotTested };

// The lowest report rate allowed: the display's refresh rate (0 or 1: unknown).
double RateFloorHz(double refreshHz);

// Peak contacts, or the digitizer's maximum: at least five; 0 means none seen.
Verdict JudgeContactCount(int64_t count);
// Every contact on its own: its worst rate reaches the floor and its mean stays at most 250 Hz.
Verdict JudgeRate(const ContactFigures& contact, double refreshHz);
bool RateMeanTooHigh(const ContactFigures& contact);
bool RateWorstTooLow(const ContactFigures& contact, double refreshHz);
Verdict JudgeJitter(std::optional<double> jitterMm);
Verdict JudgeStroke(const std::optional<StrokeMeasure>& stroke);
// Two contacts this close were told apart: shown. Never seen that close: not tested.
Verdict JudgeSeparation(const std::optional<Separation>& closest);
Verdict JudgeStuck(int64_t stuckContacts);
