/*
 * Rebuilds are judged by comparing the change and move counters with their values at the last
 * build, and by the time since that build.
 */
#include "diagnostics/ReadoutSchedule.h"

bool ReadoutSchedule::Due(int64_t nowUs) const {
    if (!built_ || changed_ != builtChanged_ || nowUs < builtUs_) {
        return true;
    }
    const int64_t age = nowUs - builtUs_;
    return age >= kTimeRefreshUs || (MovesPending() && age >= kMovingRefreshUs);
}

void ReadoutSchedule::Built(int64_t nowUs) {
    built_ = true;
    builtChanged_ = changed_;
    builtMoved_ = moved_;
    builtUs_ = nowUs;
}
