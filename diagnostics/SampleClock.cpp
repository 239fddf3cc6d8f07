#include "diagnostics/SampleClock.h"

#include <algorithm>

void SampleClock::SwitchToArrival(ArrivalReason reason, int64_t arrivalUs) {
    source_ = TimeSource::Arrival;
    reason_ = reason;
    switchedAt_ = started_ ? lastStamp_ : base_;
    // On from the last stamp by the arrival time passed since its input; after a new base, from
    // the base.
    if (started_) {
        arrivalOffset_ = lastStamp_ - lastArrival_;
    } else {
        arrivalOffset_ = rebased_ ? base_ - arrivalUs : 0;
    }
}

void SampleClock::WatchSteps(int64_t inputUs) {
    if (inputUs == messageInput_) {
        ++repeatsAfter_[static_cast<size_t>((stepCount_ + kTickSteps - 1) % kTickSteps)];
        return;
    }
    if (inputUs < messageInput_) {
        return; // out of order: no step
    }
    const size_t at = static_cast<size_t>(stepCount_ % kTickSteps);
    steps_[at] = inputUs - messageInput_;
    repeatsAfter_[at] = 0;
    messageInput_ = inputUs;
    if (++stepCount_ < kTickSteps) {
        return;
    }
    int repeats = 0;
    int64_t shortest = steps_[0];
    for (size_t i = 0; i < steps_.size(); ++i) {
        // The repeats after the newest step have yet to come.
        repeats += i == at ? 0 : repeatsAfter_[i];
        shortest = std::min(shortest, steps_[i]);
    }
    if (shortest < kTickMinUs || repeats < kTickRepeats) {
        return;
    }
    // Steps of one tick read one whole unit longer or shorter; a tick without an input reads
    // two. The tick is the longest step of the short ones.
    for (int64_t step : steps_) {
        if (step * 2 < shortest * 3) {
            tickUs_ = std::max(tickUs_, step);
        }
    }
}

int64_t SampleClock::StampTouchInput(uint32_t inputTimeMs, int64_t arrivalUs) {
    if (inputTimeMs == 0) {
        return Stamp(std::nullopt, 0, arrivalUs);
    }
    if (rawStarted_) {
        // Signed: a time behind the last is negative, a wrapped counter moves on.
        unwrappedMs_ += static_cast<int32_t>(inputTimeMs - lastRawMs_);
    }
    rawStarted_ = true;
    lastRawMs_ = inputTimeMs;
    return Stamp(unwrappedMs_ * kMillisecondUs, kMillisecondUs, arrivalUs);
}

int64_t SampleClock::Stamp(std::optional<int64_t> inputUs, int64_t inputResolutionUs,
                           int64_t arrivalUs, Trailing trailing) {
    const bool newMessage = !started_ || arrivalUs != lastArrival_;
    if (source_ == TimeSource::InputTime) {
        if (!inputUs) {
            SwitchToArrival(ArrivalReason::NoInputTime, arrivalUs);
        } else if (!started_) {
            firstInput_ = latestInput_ = messageInput_ = *inputUs;
            latestInputArrival_ = arrivalUs;
            inputResolution_ = std::max<int64_t>(0, inputResolutionUs);
        } else {
            const int64_t step = *inputUs - latestInput_;
            const int64_t arrived = std::max<int64_t>(0, arrivalUs - latestInputArrival_);
            inputResolution_ = std::max(inputResolution_, inputResolutionUs);
            if (step < -kClockBreakUs || step - arrived > kClockBreakUs) {
                SwitchToArrival(ArrivalReason::ClockBreak, arrivalUs);
            } else if (step > 0) {
                latestInput_ = *inputUs;
                latestInputArrival_ = arrivalUs;
            } else if (arrived > kStandStillUs) {
                SwitchToArrival(ArrivalReason::StoodStill, arrivalUs);
            }
            if (source_ == TimeSource::InputTime && newMessage) {
                WatchSteps(*inputUs);
                if (tickUs_ > 0) {
                    SwitchToArrival(ArrivalReason::TickSteps, arrivalUs);
                }
            }
        }
    }
    int64_t stamp = source_ == TimeSource::InputTime ? base_ + latestInput_ - firstInput_
                                                     : arrivalUs + arrivalOffset_;
    if (trailing == Trailing::Kept && source_ == TimeSource::InputTime && started_ &&
        *inputUs < latestInput_) {
        // Not before the session's time when this source began; the clock's own time, the
        // latest, stays where it is.
        return std::max(base_, base_ + *inputUs - firstInput_);
    }
    // Never back in time, so no gap is negative.
    if (started_ && stamp < lastStamp_) {
        stamp = lastStamp_;
    }
    started_ = true;
    lastStamp_ = stamp;
    lastArrival_ = arrivalUs;
    return stamp;
}

int64_t SampleClock::Now(int64_t arrivalUs) const {
    if (!started_) {
        return base_;
    }
    return lastStamp_ + (arrivalUs - lastArrival_);
}

void SampleClock::Rebase(int64_t arrivalUs) {
    const int64_t now = std::max(Now(arrivalUs), started_ ? lastStamp_ : base_);
    *this = SampleClock{};
    base_ = now;
    rebased_ = true;
}

int64_t SampleClock::ResolutionUs() const {
    if (source_ == TimeSource::InputTime) {
        return inputResolution_;
    }
    return std::max(kArrivalResolutionUs, tickUs_);
}

ClockFacts SampleClock::Facts() const {
    return ClockFacts{source_, reason_, switchedAt_, ResolutionUs()};
}
