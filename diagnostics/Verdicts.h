#pragma once
// The verdict on each figure against its bar. A figure the session has not produced (too few
// reports, no rest, no closeness) is "not tested", never a pass.

#include <cstdint>
#include <optional>
#include <vector>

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
// The rule both rates share: the contact's longest gap is longer than one period of floorHz plus
// the allowance of its times. False while it has too few reports to tell.
bool GapBeyondFloor(const ContactFigures& contact, double floorHz);
// A pen's contact: its longest gap at most one period of 133 Hz plus the allowance; no ceiling.
// The display's refresh rate plays no part.
Verdict JudgePenRate(const ContactFigures& contact, double refreshHz = 0);
// A figure at most its bar; not tested without one.
Verdict JudgeAtMost(std::optional<double> value, double bar);
Verdict JudgeJitter(std::optional<double> jitterMm);
// Two contacts this close, centre to centre, were told apart: shown. Never seen that close: not
// tested.
Verdict JudgeSeparation(const std::optional<Separation>& closest);
Verdict JudgeStuck(int64_t stuckContacts);
// The worst-judged contact for a session's rate line, by the touch rates' bars or the pen's: a
// failing one before any other, then the one with the lowest worst rate. Nothing when no contact
// had enough reports.
using RateJudge = Verdict (*)(const ContactFigures& contact, double refreshHz);
std::optional<ContactFigures> RateWitness(const std::vector<ContactFigures>& contacts,
                                          double refreshHz, RateJudge judge = JudgeRate);
