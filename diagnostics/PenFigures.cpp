/*
 * Follows one pen at a time. Each usable report updates the latest state and the reported value
 * ranges, then moves the followed track between hovering, starting a contact, taking contact
 * reports and ending the contact. In contact, pressure levels enter a per-contact list with
 * timestamps. A step between two reports is judged only once the window after it has passed, which
 * builds the slowly risen levels and the largest step; Sweep gathers these and JudgeSweep grades
 * them. When the scale is known, rest windows measure jitter in contact and while hovering.
 */
#include "diagnostics/PenFigures.h"

#include <algorithm>
#include <climits>

void ValueRange::Take(int32_t value) {
    low = std::min(low, value);
    high = std::max(high, value);
}

namespace {

// Sets the level's bit; counts it when it was not set.
template <typename Bits> void Mark(Bits& bits, int& count, int level) {
    if (!bits[static_cast<size_t>(level)]) {
        bits.set(static_cast<size_t>(level));
        ++count;
    }
}

// The first value opens the range at itself, so the zero defaults of ValueRange never widen it.
void Take(std::optional<ValueRange>& range, int32_t value) {
    if (range) {
        range->Take(value);
    } else {
        range = ValueRange{value, value};
    }
}

int LevelOf(uint32_t pressure) {
    // Pressures above kPressureMax clamp to the top level, which keeps the index within the
    // bitsets' kPressureMax + 1 bits.
    return static_cast<int>(std::min<uint32_t>(pressure, PenBar::kPressureMax));
}

// A step's share of the pressure range, in levels.
constexpr double kStepLevels = PenBar::kPressureStepShare * PenBar::kPressureMax;

} // namespace

Verdict JudgeSweep(const PressureSweep& sweep) {
    // A stuck level or an oversized slow step fails at once, even before the sweep counts as
    // tested.
    if (sweep.stuckAt || sweep.largestStep > kStepLevels) {
        return Verdict::Fail;
    }
    return sweep.risenSlowly >= kSweepTestedShare * PenBar::kPressureMax ? Verdict::Pass
                                                                         : Verdict::NotTested;
}

Verdict JudgeLiftsAtZero(const PressureSweep& sweep) {
    // When no lift reported a pressure, the result is NotTested rather than a pass.
    if (sweep.lifts == 0) {
        return Verdict::NotTested;
    }
    return sweep.liftsAtZero == sweep.lifts ? Verdict::Pass : Verdict::Fail;
}

void PenFigures::Add(const TouchSample& sample) {
    ++inputs_;
    if (!SampleUsable(sample)) {
        return;
    }
    // The allowance only grows. A contact down now is raised too, so its earlier reports are
    // judged with the coarser allowance.
    if (sample.timeResolutionUs > sessionAllowanceUs_) {
        // The times were this coarse already before it showed, for a contact down now too.
        sessionAllowanceUs_ = sample.timeResolutionUs;
        if (track_) {
            track_->figures.allowanceUs =
                std::max(track_->figures.allowanceUs, sessionAllowanceUs_);
        }
    }
    const bool canceled = (sample.flags & TouchFlag::Canceled) != 0;
    const bool up = (sample.flags & TouchFlag::Up) != 0;
    // A pen in contact without its touch-down still touches: a lost down must not hide it.
    const bool touching =
        !up && !canceled && (sample.InContact() || (sample.flags & TouchFlag::Down));
    // A cancel is neither touching nor in range; a touching report counts as in range even without
    // the InRange flag.
    const bool inRange = !canceled && (touching || sample.InRange());

    // latest_ is replaced on every usable report, including lifts and cancels, before the track is
    // updated.
    PenState& now = latest_.emplace();
    now.id = sample.id;
    now.timeUs = sample.timeUs;
    now.clientX = sample.clientX;
    now.clientY = sample.clientY;
    if (scale_.Known()) {
        now.positionMm = Point2{scale_.ToMmX(sample.screenX), scale_.ToMmY(sample.screenY)};
    }
    now.inRange = inRange;
    now.inContact = touching;
    now.reported = sample.reported;
    // Pressure and rotation are unsigned; they are clamped to INT32_MAX so the cast cannot turn
    // negative.
    now.values = {static_cast<int32_t>(std::min<uint32_t>(sample.pressure, INT32_MAX)),
                  sample.tiltX, sample.tiltY,
                  static_cast<int32_t>(std::min<uint32_t>(sample.rotation, INT32_MAX))};
    now.penFlags = sample.penFlags;
    penFlagsSeen_ |= sample.penFlags;
    for (size_t v = 0; v < kPenValues; ++v) {
        if (sample.reported & kPenValueBits[v]) {
            Take(ranges_[v], now.values[v]);
        }
    }

    const bool followed = track_ && track_->id == sample.id;
    // A cancel ends the followed pen's contact without taking the report and drops the track; a
    // cancel for any other id changes nothing.
    if (canceled) {
        if (followed) {
            if (track_->down) {
                // Where the system gave up on the contact is no report of the pen.
                EndContact(ContactEnd::Canceled);
            }
            track_.reset();
        }
        return;
    }
    // A new id in range takes the place of the followed pen, and Forget ends that pen's contact as
    // LiftLost.
    if (!followed) {
        if (!inRange || up) {
            return; // the lift, or the leaving, of a pen not followed
        }
        Forget();
        track_ = Track{};
        track_->id = sample.id;
    } else if (!track_->down && sample.timeUs - track_->lastUs > kPenSilentUs) {
        track_->hoverRest.Clear();
    }
    Track& t = *track_;
    t.lastUs = sample.timeUs;
    if (touching) {
        // A touch-down while already down means the lift was lost: the old contact closes, and
        // this report starts a fresh one.
        if (t.down && (sample.flags & TouchFlag::Down)) {
            EndContact(ContactEnd::LiftLost);
        }
        if (!t.down) {
            StartContact(sample);
        }
        TakeContactReport(sample);
        t.hoverRest.Clear();
        return;
    }
    // While down, a report that is not touching is either a lift or a lost lift; only a lift with
    // a reported pressure counts toward lifts_.
    if (t.down) {
        // The lift's own report: where the pen left, and the pressure it left with.
        t.figures.TakeReport(sample, scale_);
        t.figures.flags |= TouchFlag::Pen;
        if (sample.reported & SampleValue::Pressure) {
            ++lifts_;
            liftsAtZero_ += sample.pressure == 0 ? 1 : 0;
        }
        EndContact(up ? ContactEnd::Lifted : ContactEnd::LiftLost);
    }
    // Once out of range the track is dropped, so even the same id starts a new track next time.
    if (!inRange) {
        track_.reset();
        return;
    }
    if (up) {
        return;
    }
    ++hovering_;
    if (scale_.Known()) {
        const Point2 mm{scale_.ToMmX(sample.screenX), scale_.ToMmY(sample.screenY)};
        if (const std::optional<double> jitter = t.hoverRest.Add(mm, sample.timeUs)) {
            worstHoverJitter_ = std::max(worstHoverJitter_.value_or(0.0), *jitter);
        }
    }
}

void PenFigures::StartContact(const TouchSample& sample) {
    Track& t = *track_;
    ++contacts_;
    t.down = true;
    t.figures = ContactFigures{};
    t.figures.id = sample.id;
    t.figures.firstUs = sample.timeUs;
    t.figures.lastUs = sample.timeUs;
    t.figures.allowanceUs = sessionAllowanceUs_;
    t.rest.Clear();
    t.levels.clear();
    // nextStep starts at 1 because a step spans levels[nextStep - 1] to levels[nextStep].
    t.nextStep = 1;
}

void PenFigures::TakeContactReport(const TouchSample& sample) {
    Track& t = *track_;
    ContactFigures& f = t.figures;
    f.TakeReport(sample, scale_);
    f.flags |= TouchFlag::Pen;
    if (scale_.Known() && f.positionMm) {
        if (const std::optional<double> jitter = t.rest.Add(*f.positionMm, sample.timeUs)) {
            f.worstJitterMm = std::max(f.worstJitterMm.value_or(0.0), *jitter);
            worstJitter_ = std::max(worstJitter_.value_or(0.0), *jitter);
        }
    }
    if (sample.reported & SampleValue::Pressure) {
        const int level = LevelOf(sample.pressure);
        Take(pressureInContact_, level);
        Mark(levelsReached_, levelsReachedCount_, level);
        TakeLevel(sample.timeUs, level);
    }
}

void PenFigures::TakeLevel(int64_t t, int level) {
    Track& track = *track_;
    std::vector<Level>& levels = track.levels;
    levels.push_back({t, level});
    if (levels.size() > kSweepLevelCapacity) {
        levels.erase(levels.begin());
        // Erasing the oldest level shifts the indices down by one; nextStep is kept at 1 or more.
        track.nextStep = std::max<size_t>(track.nextStep - 1, 1);
    }
    // A step is judged once the window after it has passed.
    while (track.nextStep < levels.size() &&
           levels.back().t - levels[track.nextStep].t >= kSweepWindowUs) {
        // A step ending at t=1000000 is judged on the first report at t>=1100000, when its
        // kSweepWindowUs after-window is complete.
        JudgeStep(track.nextStep);
        ++track.nextStep;
    }
    // What no window needs any more.
    size_t unneeded = 0;
    // Only levels older than one window before the next step's start are dropped; that start
    // itself always stays. For example, with a start at 500000, levels before 400000 go.
    while (unneeded + 1 < track.nextStep &&
           levels[unneeded].t < levels[track.nextStep - 1].t - kSweepWindowUs) {
        ++unneeded;
    }
    levels.erase(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(unneeded));
    track.nextStep -= unneeded;
}

void PenFigures::JudgeStep(size_t step) {
    const Track& track = *track_;
    const std::vector<Level>& levels = track.levels;
    const Level& from = levels[step - 1];
    const Level& to = levels[step];
    // Only rises are judged, and only those starting a full window after touch-down, so the
    // before-window lies wholly in contact.
    if (to.level <= from.level || from.t - track.figures.firstUs < kSweepWindowUs) {
        return;
    }
    // How far the pressure moved within a window, and over how many reports.
    struct Spread {
        int low = INT_MAX;
        int high = INT_MIN;
        int reports = 0;
        void Take(int level) {
            low = std::min(low, level);
            high = std::max(high, level);
            ++reports;
        }
        bool Slow() const { return reports >= kSweepWindowReports && high - low <= kStepLevels; }
    };
    Spread before;
    // The before-window runs back from the step's start, and the after-window runs forward from
    // its end. Each must hold at least kSweepWindowReports reports and spread no more than
    // kStepLevels.
    for (size_t i = step; i-- > 0 && levels[i].t >= from.t - kSweepWindowUs;) {
        before.Take(levels[i].level);
    }
    Spread after;
    for (size_t i = step; i < levels.size() && levels[i].t <= to.t + kSweepWindowUs; ++i) {
        after.Take(levels[i].level);
    }
    if (!before.Slow() || !after.Slow()) {
        return;
    }
    // Every level the rise crossed counts, ends included: a rise from 10 to 13 marks 10, 11, 12
    // and 13.
    for (int level = from.level; level <= to.level; ++level) {
        Mark(risenSlowly_, risenSlowlyCount_, level);
    }
    largestStep_ = std::max(largestStep_, to.level - from.level);
}

void PenFigures::EndContact(ContactEnd end) {
    Track& t = *track_;
    ContactFigures& f = t.figures;
    f.end = end;
    f.jitterMm = f.worstJitterMm;
    // Only contacts with a pressure report add contact time; those reports always leave levels
    // non-empty.
    if (!t.levels.empty()) {
        contactUs_ += f.lastUs - f.firstUs;
    }
    finished_.push_back(f);
    if (finished_.size() > kMaxFinishedContacts) {
        finished_.pop_front();
    }
    t.down = false;
    t.levels.clear();
    t.rest.Clear();
}

void PenFigures::Forget() {
    if (track_ && track_->down) {
        EndContact(ContactEnd::LiftLost);
    }
    track_.reset();
}

bool PenFigures::InRangeAt(int64_t nowUs) const {
    // A hovering pen stays shown for kPenShownUs after its last report; a pen in contact stays
    // shown without limit.
    return latest_ && latest_->inRange &&
           (latest_->inContact || nowUs - latest_->timeUs <= kPenShownUs);
}

std::vector<ContactFigures> PenFigures::List() const {
    std::vector<ContactFigures> list(finished_.begin(), finished_.end());
    if (track_ && track_->down) {
        list.push_back(track_->figures);
        // For the contact down, jitter is the rest window's current value; EndContact sets the
        // worst one instead.
        list.back().jitterMm = track_->rest.Jitter();
    }
    return list;
}

const ContactFigures* PenFigures::LatestContact() const {
    if (track_ && track_->down) {
        // The pointer stays valid only until the next Add, which may reset the track or drop a
        // finished contact.
        return &track_->figures;
    }
    return finished_.empty() ? nullptr : &finished_.back();
}

PressureSweep PenFigures::Sweep() const {
    PressureSweep sweep;
    sweep.levels = levelsReachedCount_;
    sweep.risenSlowly = risenSlowlyCount_;
    sweep.largestStep = largestStep_;
    sweep.lifts = lifts_;
    sweep.liftsAtZero = liftsAtZero_;
    int64_t contactUs = contactUs_;
    if (track_ && track_->down && !track_->levels.empty()) {
        contactUs += track_->figures.lastUs - track_->figures.firstUs;
    }
    // A pressure is stuck only when a single distinct level was ever reached and contacts with
    // pressure lasted kStuckPressureUs; that level is then the low of the in-contact pressure.
    if (sweep.levels == 1 && contactUs >= kStuckPressureUs && pressureInContact_) {
        sweep.stuckAt = static_cast<uint32_t>(pressureInContact_->low);
    }
    return sweep;
}
