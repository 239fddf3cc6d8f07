/*
 * Judges a touch session's figures against their bars. The rate judges share TooFewReports and
 * GapBeyondFloor. A contact with too few reports, or without a worst rate, is not tested.
 * Otherwise its longest gap is compared with one period of a floor rate plus its time allowance.
 * JudgeRate adds a ceiling on the mean rate, and JudgePenRate uses the pen's floor instead of the
 * display's. RateWitness runs a judge over every contact and keeps the one to show.
 */
#include "diagnostics/Verdicts.h"

#include <algorithm>

#include "diagnostics/TouchStatistics.h"

double RateFloorHz(double refreshHz) {
    // A refresh rate of 1 Hz or less counts as unknown and takes the fallback. Whatever rate is
    // chosen is then capped at the ceiling, so the floor never exceeds it.
    return std::min(refreshHz > 1 ? refreshHz : Bar::kFallbackRefreshHz, Bar::kMaxRateHz);
}

Verdict JudgeContactCount(int64_t count) {
    // Zero or a negative count means no contact was seen.
    if (count <= 0) {
        return Verdict::NotTested;
    }
    return count >= Bar::kMinContacts ? Verdict::Pass : Verdict::Fail;
}

bool RateMeanTooHigh(const ContactFigures& contact) {
    const std::optional<double> mean = contact.MeanRateHz();
    return contact.reportTimes >= kMinReportsForRate && mean && *mean > Bar::kMaxRateHz;
}

namespace {

bool TooFewReports(const ContactFigures& contact) {
    // A missing worst rate also counts as too few reports. That makes JudgeRate and JudgePenRate
    // return NotTested here, which keeps RateWitness from reading an empty worst rate.
    return contact.reportTimes < kMinReportsForRate || !contact.WorstRateHz();
}

} // namespace

bool GapBeyondFloor(const ContactFigures& contact, double floorHz) {
    if (TooFewReports(contact)) {
        return false;
    }
    // For example, a 100 Hz floor gives a 10,000 µs period. With a 2,000 µs allowance, a longest
    // gap above 12,000 µs breaks the floor.
    return static_cast<double>(contact.longestGapUs) >
           1e6 / floorHz + static_cast<double>(contact.EffectiveAllowanceUs());
}

bool RateWorstTooLow(const ContactFigures& contact, double refreshHz) {
    return GapBeyondFloor(contact, RateFloorHz(refreshHz));
}

// The refresh rate is ignored; the parameter only keeps the signature matching RateJudge.
Verdict JudgePenRate(const ContactFigures& contact, double) {
    if (TooFewReports(contact)) {
        return Verdict::NotTested;
    }
    return GapBeyondFloor(contact, PenBar::kMinRateHz) ? Verdict::Fail : Verdict::Pass;
}

Verdict JudgeRate(const ContactFigures& contact, double refreshHz) {
    if (TooFewReports(contact)) {
        return Verdict::NotTested;
    }
    return RateMeanTooHigh(contact) || RateWorstTooLow(contact, refreshHz) ? Verdict::Fail
                                                                           : Verdict::Pass;
}

Verdict JudgeAtMost(std::optional<double> value, double bar) {
    if (!value) {
        return Verdict::NotTested;
    }
    return *value <= bar ? Verdict::Pass : Verdict::Fail;
}

Verdict JudgeJitter(std::optional<double> jitterMm) {
    return JudgeAtMost(jitterMm, Bar::kMaxJitterMm);
}

Verdict JudgeSeparation(const std::optional<Separation>& closest) {
    // Separation can pass or be not tested, but never fail.
    return closest && closest->mm <= Bar::kSeparationMm ? Verdict::Pass : Verdict::NotTested;
}

Verdict JudgeStuck(int64_t stuckContacts) {
    return stuckContacts == 0 ? Verdict::Pass : Verdict::Fail;
}

std::optional<ContactFigures> RateWitness(const std::vector<ContactFigures>& contacts,
                                          double refreshHz, RateJudge judge) {
    std::optional<ContactFigures> witness;
    bool witnessFails = false;
    for (const ContactFigures& c : contacts) {
        const Verdict v = judge(c, refreshHz);
        if (v == Verdict::NotTested) {
            continue;
        }
        const bool fails = v == Verdict::Fail;
        const bool lower = witness && *c.WorstRateHz() < *witness->WorstRateHz();
        // The first tested contact becomes the witness. A failing contact replaces a passing
        // witness, but a passing one never replaces a failing witness. With equal verdicts, only a
        // strictly lower worst rate replaces the witness, so ties keep the earlier contact.
        if (!witness || (fails && !witnessFails) || (fails == witnessFails && lower)) {
            witness = c;
            witnessFails = fails;
        }
    }
    return witness;
}
