#include "diagnostics/TouchSample.h"

namespace {

// NaN fails every comparison, so it is refused too.
bool Within(double value, double low) {
    return value >= low && value <= kMaxSamplePx;
}

} // namespace

bool SampleUsable(const TouchSample& s) {
    return Within(s.screenX, -kMaxSamplePx) && Within(s.screenY, -kMaxSamplePx) &&
           Within(s.clientX, -kMaxSamplePx) && Within(s.clientY, -kMaxSamplePx) &&
           Within(s.widthPx, 0) && Within(s.heightPx, 0) && s.timeResolutionUs >= 0;
}
