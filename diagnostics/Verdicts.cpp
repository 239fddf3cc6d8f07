#include "diagnostics/Verdicts.h"

#include <algorithm>

#include "diagnostics/TouchStatistics.h"

double RateFloorHz(double refreshHz) {
    return std::min(refreshHz > 1 ? refreshHz : Bar::kFallbackRefreshHz, Bar::kMaxRateHz);
}

Verdict JudgeContactCount(int64_t count) {
    if (count <= 0) {
        return Verdict::NotTested;
    }
    return count >= Bar::kMinContacts ? Verdict::Pass : Verdict::Fail;
}

bool RateMeanTooHigh(const ContactFigures& contact) {
    const std::optional<double> mean = contact.MeanRateHz();
    return contact.reportTimes >= kMinReportsForRate && mean && *mean > Bar::kMaxRateHz;
}

bool RateWorstTooLow(const ContactFigures& contact, double refreshHz) {
    if (contact.reportTimes < kMinReportsForRate || !contact.WorstRateHz()) {
        return false;
    }
    const double periodUs = 1e6 / RateFloorHz(refreshHz);
    return static_cast<double>(contact.longestGapUs) >
           periodUs + static_cast<double>(contact.EffectiveAllowanceUs());
}

Verdict JudgeRate(const ContactFigures& contact, double refreshHz) {
    if (contact.reportTimes < kMinReportsForRate || !contact.WorstRateHz()) {
        return Verdict::NotTested;
    }
    return RateMeanTooHigh(contact) || RateWorstTooLow(contact, refreshHz) ? Verdict::Fail
                                                                           : Verdict::Pass;
}

Verdict JudgeJitter(std::optional<double> jitterMm) {
    if (!jitterMm) {
        return Verdict::NotTested;
    }
    return *jitterMm <= Bar::kMaxJitterMm ? Verdict::Pass : Verdict::Fail;
}

Verdict JudgeSeparation(const std::optional<Separation>& closest) {
    return closest && closest->mm <= Bar::kSeparationMm ? Verdict::Pass : Verdict::NotTested;
}

Verdict JudgeStuck(int64_t stuckContacts) {
    return stuckContacts == 0 ? Verdict::Pass : Verdict::Fail;
}
