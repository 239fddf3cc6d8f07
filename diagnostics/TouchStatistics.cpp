/*
 * Measures each touch contact from the raw inputs. TouchStatistics::Add checks a sample, finds or
 * starts its Tracked entry in active_ (kept in arrival order), and lets ContactFigures::TakeReport
 * take its timing and position. Once a millimetre scale is known, it also feeds StrokeFit for
 * straightness, RestWindow for jitter, and a pass over the other live contacts for the closest
 * pair. Finish measures the stroke, keeps the summary in the bounded finished_ deque and erases
 * the entry, so indices and references into active_ hold only until the next Start or Finish.
 */
#include "diagnostics/TouchStatistics.h"

#include <algorithm>
#include <cmath>

#include "diagnostics/Bars.h"
#include "diagnostics/ContactList.h"

namespace {

double Distance(Point2 a, Point2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

// ---- FittedLine

double FittedLine::DistanceOf(Point2 p) const {
    // The projection on the unit normal: 0 on the line, its sign telling the side; AlongOf
    // projects on the direction instead.
    return (p.x - mean.x) * normal.x + (p.y - mean.y) * normal.y;
}

double FittedLine::AlongOf(Point2 p) const {
    return (p.x - mean.x) * direction.x + (p.y - mean.y) * direction.y;
}

// ---- StrokeFit

void StrokeFit::Clear() {
    *this = StrokeFit{};
}

void StrokeFit::Add(Point2 p) {
    if (count_ == 0) {
        origin_ = p;
    }
    // Sums relative to the first point stay small, so the covariances, taken as differences of
    // sums, lose less precision.
    const double x = p.x - origin_.x;
    const double y = p.y - origin_.y;
    sx_ += x;
    sy_ += y;
    sxx_ += x * x;
    syy_ += y * y;
    sxy_ += x * y;
    ++count_;
    // Before the first Halve, stride_ is 1 and every point is kept as it comes.
    if (stride_ > 1) {
        // Of each run of stride points the one farthest from the line so far is kept.
        const double d = std::fabs(Fit().DistanceOf(p));
        if (!pending_ || d >= pendingDistance_) {
            pending_ = p;
            pendingDistance_ = d;
        }
        if (++sinceKept_ < stride_) {
            return;
        }
        // The run's winner is stored and the next run starts empty.
        p = *pending_;
        pending_.reset();
        sinceKept_ = 0;
    }
    // At 2048 points, halving leaves 1024 and doubles stride_, so a stroke of any length fits.
    if (kept_.size() == kStrokePointCapacity) {
        Halve();
    }
    kept_.push_back(p);
}

FittedLine StrokeFit::Fit() const {
    FittedLine line;
    const double n = static_cast<double>(count_);
    const double mx = sx_ / n;
    const double my = sy_ / n;
    line.mean = {origin_.x + mx, origin_.y + my};
    // Population covariances; with a single point all are 0 and the angle comes out 0.
    const double cxx = sxx_ / n - mx * mx;
    const double cyy = syy_ / n - my * my;
    const double cxy = sxy_ / n - mx * my;
    // The direction of largest spread: the principal axis of the covariance.
    const double angle = 0.5 * std::atan2(2 * cxy, cxx - cyy);
    // Points (0,0) and (1,1): cxx = cyy = cxy = 0.25, atan2(0.5, 0) = pi/2, angle pi/4, direction
    // (0.707, 0.707), normal (-0.707, 0.707).
    line.direction = {std::cos(angle), std::sin(angle)};
    line.normal = {-line.direction.y, line.direction.x};
    return line;
}

std::vector<Point2> StrokeFit::Points() const {
    std::vector<Point2> points = kept_;
    // The open run's candidate is included so a point that sticks out is not lost before its run
    // completes.
    if (pending_) {
        points.push_back(*pending_);
    }
    return points;
}

void StrokeFit::Halve() {
    const FittedLine line = Fit();
    size_t out = 0;
    for (size_t i = 0; i + 1 < kept_.size(); i += 2) {
        const Point2 a = kept_[i];
        const Point2 b = kept_[i + 1];
        kept_[out++] = std::fabs(line.DistanceOf(a)) >= std::fabs(line.DistanceOf(b)) ? a : b;
    }
    kept_.resize(out);
    stride_ *= 2;
}

std::optional<StrokeMeasure> StrokeFit::Measure(double screenWMm, double screenHMm) const {
    if (count_ < 2 || kept_.size() < 2) {
        return std::nullopt;
    }
    const FittedLine line = Fit();
    StrokeMeasure m;
    double lo = 0;
    double hi = 0;
    bool first = true;
    // lo and hi are seeded by the first point, so the extent is right even when every point lies
    // on one side of the mean.
    for (const Point2& p : Points()) {
        const double d = std::fabs(line.DistanceOf(p));
        const double along = line.AlongOf(p);
        lo = first ? along : std::min(lo, along);
        hi = first ? along : std::max(hi, along);
        first = false;
        m.maxMm = std::max(m.maxMm, d);
        // A point is near an edge when its shortest distance to any of the four sides is within
        // the band; with either screen size 0 no point is.
        const bool nearEdge = screenWMm > 0 && screenHMm > 0 &&
                              std::min(std::min(p.x, screenWMm - p.x),
                                       std::min(p.y, screenHMm - p.y)) <= Bar::kEdgeBandMm;
        if (nearEdge) {
            m.edgeMaxMm = std::max(m.edgeMaxMm.value_or(0.0), d);
        } else {
            m.innerMaxMm = std::max(m.innerMaxMm, d);
        }
    }
    m.lengthMm = hi - lo;
    return m;
}

// ---- RestWindow

void RestWindow::Clear() {
    *this = RestWindow{};
}

// Leaves settling_ and latest_ as they are: Add decides those.
void RestWindow::StartBlock(Point2 origin, int64_t t) {
    kept_.clear();
    count_ = 0;
    origin_ = origin;
    start_ = t;
    ss_ = sss_ = sx_ = sy_ = sxs_ = sys_ = 0;
}

RestWindow::Trend RestWindow::Fit() const {
    const double n = static_cast<double>(count_);
    const double ms = ss_ / n;
    const double mx = sx_ / n;
    const double my = sy_ / n;
    // Example: x = 0 at s = 0 and x = 1 at s = 1 give ms = 0.5, var = 0.25, covariance 0.25, so
    // the rate is 1 mm/s and at0 is 0.
    const double var = sss_ / n - ms * ms;
    Trend trend;
    // Positions reported at one moment have no trend: their mean stands still.
    if (var > 1e-12) {
        trend.rate = {(sxs_ / n - mx * ms) / var, (sys_ / n - my * ms) / var};
    }
    // This puts the trend through the mean position at the mean time.
    trend.at0 = {mx - trend.rate.x * ms, my - trend.rate.y * ms};
    return trend;
}

double RestWindow::Spread(const Trend& trend) const {
    double spread = 0;
    for (const Timed& k : kept_) {
        spread = std::max(spread, Distance(k.p, trend.At(k.s)));
    }
    return spread;
}

std::optional<double> RestWindow::Add(Point2 p, int64_t t) {
    if (count_ > 0) {
        const Point2 mean{origin_.x + sx_ / static_cast<double>(count_),
                          origin_.y + sy_ / static_cast<double>(count_)};
        // A jump outside the radius drops the block, and settling_ makes the block that follows
        // not count, as the finger may still be sliding.
        if (Distance(p, mean) > kRestRadiusMm) {
            count_ = 0;
            latest_.reset();
            settling_ = true;
        }
    }
    if (count_ == 0) {
        StartBlock(p, t);
    }
    // Positions from the block's first one and times in seconds from its start keep the regression
    // sums small.
    const Timed timed{{p.x - origin_.x, p.y - origin_.y}, static_cast<double>(t - start_) / 1e6};
    ss_ += timed.s;
    sss_ += timed.s * timed.s;
    sx_ += timed.p.x;
    sy_ += timed.p.y;
    sxs_ += timed.p.x * timed.s;
    sys_ += timed.p.y * timed.s;
    ++count_;
    lastS_ = timed.s;
    if (kept_.size() == kRestPointCapacity) {
        // Keep of each pair the point farther from the trend: the jitter is the largest distance.
        const Trend trend = Fit();
        size_t out = 0;
        for (size_t i = 0; i + 1 < kept_.size(); i += 2) {
            const Timed& a = kept_[i];
            const Timed& b = kept_[i + 1];
            kept_[out++] = Distance(a.p, trend.At(a.s)) >= Distance(b.p, trend.At(b.s)) ? a : b;
        }
        kept_.resize(out);
    }
    kept_.push_back(timed);
    if (t - start_ < kRestMinimumUs) {
        return std::nullopt;
    }
    const Trend trend = Fit();
    // The distance the trend covers over the block: a drift of 0.4 mm/s over 1.02 s travels about
    // 0.41 mm and still rests.
    const double travel = std::hypot(trend.rate.x, trend.rate.y) * lastS_;
    const double spread = Spread(trend);
    const bool counts = !settling_ && travel <= kRestTravelMm && spread <= kRestRadiusMm;
    // Every completed block closes whether it counts or not: the next position starts a new one
    // with settling_ cleared.
    count_ = 0;
    settling_ = false;
    if (!counts) {
        latest_.reset();
        return std::nullopt;
    }
    latest_ = spread;
    return spread;
}

// ---- ContactFigures

bool ContactFigures::TakeReport(const TouchSample& sample, const PhysicalScale& scale) {
    // The allowance only grows, so a contact keeps the coarsest resolution seen while it lived.
    allowanceUs = std::max(allowanceUs, sample.timeResolutionUs);
    const int64_t gap = sample.timeUs - lastUs;
    // A report at an unchanged or earlier time adds no report time: times 0, 0, 8000, 16000 give
    // 3.
    if (reports == 0 || gap > 0) {
        ++reportTimes;
    }
    bool framedGap = false;
    // The second report always sets the longest gap, even a zero one; later ones replace it only
    // when strictly longer. The gap is tied to frames only when both of its reports came in
    // frames.
    if (reports > 0 && (gap > longestGapUs || reports == 1)) {
        longestGapUs = std::max<int64_t>(gap, 0);
        longestGapFrames.reset();
        if (sample.framed && lastFrame) {
            longestGapFrames = FrameGap{longestGapUs, *lastFrame, sample.frameId, id};
            framedGap = true;
        }
    }
    if (sample.framed) {
        lastFrame = sample.frameId;
    } else {
        lastFrame.reset();
    }
    ++reports;
    lastUs = sample.timeUs;
    flags = sample.flags;
    stuck = false;
    clientX = sample.clientX;
    clientY = sample.clientY;
    screenX = sample.screenX;
    screenY = sample.screenY;
    // Without a scale, positionMm keeps its last value or stays empty.
    if (scale.Known()) {
        positionMm = Point2{scale.ToMmX(sample.screenX), scale.ToMmY(sample.screenY)};
    }
    return framedGap;
}

std::optional<double> ContactFigures::MeanRateHz() const {
    if (reportTimes < 2 || lastUs <= firstUs) {
        return std::nullopt;
    }
    // 3 report times from 0 to 16000 us with allowance 1 give 2e6 / 16001, about 125 Hz.
    return static_cast<double>(reportTimes - 1) * 1e6 /
           static_cast<double>(lastUs - firstUs + EffectiveAllowanceUs());
}

std::optional<double> ContactFigures::WorstRateHz() const {
    if (reportTimes < 2 || longestGapUs <= 0) {
        return std::nullopt;
    }
    // A longest gap of 16000 us gives 62.5 Hz.
    return 1e6 / static_cast<double>(longestGapUs);
}

// ---- TouchStatistics

void TouchStatistics::SetScreenSize(int widthPx, int heightPx) {
    screenWPx_ = widthPx;
    screenHPx_ = heightPx;
}

void TouchStatistics::Clear() {
    // The scale and screen size are settings, not measures, so they survive the reset.
    const PhysicalScale scale = scale_;
    const int w = screenWPx_;
    const int h = screenHPx_;
    *this = TouchStatistics{};
    scale_ = scale;
    SetScreenSize(w, h);
}

std::optional<Separation> TouchStatistics::Distance(const ContactFigures& a,
                                                    const ContactFigures& b) const {
    if (!a.positionMm || !b.positionMm) {
        return std::nullopt;
    }
    Separation s;
    s.mm = ::Distance(*a.positionMm, *b.positionMm);
    if (a.sizeMm && b.sizeMm) {
        // Contacts taken as circles of the mean of their width and height.
        const double radii = (a.sizeMm->x + a.sizeMm->y + b.sizeMm->x + b.sizeMm->y) / 4;
        s.edgeMm = std::max(0.0, s.mm - radii);
    }
    return s;
}

TouchStatistics::Tracked& TouchStatistics::Start(const TouchSample& sample) {
    if (static_cast<int>(active_.size()) >= kMaxTrackedContacts) {
        // Far more contacts than fingers: the one silent longest has lost its lift.
        const auto silent = std::min_element(
            active_.begin(), active_.end(),
            [](const Tracked& a, const Tracked& b) { return a.figures.lastUs < b.figures.lastUs; });
        // min_element takes the smallest lastUs, and the earliest arrival on a tie.
        Finish(static_cast<size_t>(silent - active_.begin()), ContactEnd::LiftLost);
    }
    Tracked tracked;
    tracked.id = sample.id;
    tracked.figures.id = sample.id;
    tracked.figures.firstUs = sample.timeUs;
    tracked.figures.lastUs = sample.timeUs;
    // Taken before the push, so the eleventh live contact, palms included, is the first beyond the
    // table.
    tracked.figures.beyondTable = static_cast<int>(active_.size()) >= kTableSlots;
    tracked.figures.palm = (sample.flags & TouchFlag::Palm) != 0;
    beyondTable_ += tracked.figures.beyondTable ? 1 : 0;
    palms_ += tracked.figures.palm ? 1 : 0;
    active_.push_back(std::move(tracked));
    if (!active_.back().figures.palm) {
        RaisePeak();
    }
    return active_.back();
}

void TouchStatistics::Add(const TouchSample& sample) {
    ++inputs_;
    if (!SampleUsable(sample)) {
        ++bad_;
        return;
    }
    // A silence is noticed when the next input comes, also while nothing polls.
    Tick(sample.timeUs);
    if (sample.id == 0) {
        // The table never tracks id 0 either.
        ++untracked_;
        return;
    }
    if (sample.timeResolutionUs > sessionAllowanceUs_) {
        // The times were this coarse already before it showed, for every contact now down.
        sessionAllowanceUs_ = sample.timeResolutionUs;
        for (Tracked& t : active_) {
            t.figures.allowanceUs = std::max(t.figures.allowanceUs, sessionAllowanceUs_);
        }
    }
    Tracked* found = FindContact(active_, sample.id);
    if (found && (sample.flags & TouchFlag::Down)) {
        // A new touch-down for an id still held: the held contact's lift was lost.
        Finish(static_cast<size_t>(found - active_.data()), ContactEnd::LiftLost);
        found = nullptr;
    }
    if (!found) {
        // An up or cancel for an id not measured, including one just ended by a repeated down,
        // goes into no figure.
        if (sample.flags & (TouchFlag::Up | TouchFlag::Canceled)) {
            ++untracked_;
            return;
        }
        found = &Start(sample);
    } else if (sample.flags & TouchFlag::Canceled) {
        // Where the system gave up on the contact is no report of the finger.
        Finish(static_cast<size_t>(found - active_.data()), ContactEnd::Canceled);
        return;
    } else if ((sample.flags & TouchFlag::Palm) && !found->figures.palm) {
        found->figures.palm = true;
        ++palms_;
        TakeBackFinger(sample.id);
    }
    Tracked& t = *found;
    ContactFigures& f = t.figures;
    // A framed gap here is the contact's new longest, so f.longestGapUs is that gap's length.
    if (f.TakeReport(sample, scale_) &&
        (!longestFrameGap_ || f.longestGapUs > longestFrameGap_->us)) {
        longestFrameGap_ = f.longestGapFrames;
    }
    if (scale_.Known() && f.positionMm) {
        const Point2 mm = *f.positionMm;
        // The size changes only when both dimensions are reported; otherwise the last one stays.
        if (sample.widthPx > 0 && sample.heightPx > 0) {
            f.sizeMm = Point2{scale_.ToMmX(sample.widthPx), scale_.ToMmY(sample.heightPx)};
        }
        t.stroke.Add(mm);
        if (const std::optional<double> ended = t.rest.Add(mm, sample.timeUs)) {
            f.worstJitterMm = std::max(f.worstJitterMm.value_or(0.0), *ended);
        }
        // Only pairs with this contact are checked, since only its position changed; a palm never
        // forms the closest pair.
        for (const Tracked& other : active_) {
            if (f.palm || other.figures.palm || other.id == t.id) {
                continue;
            }
            const std::optional<Separation> s = Distance(f, other.figures);
            if (s && (!closestSeen_ || s->mm < closestSeen_->mm)) {
                closestSeen_ = s;
                closestIds_[0] = f.id;
                closestIds_[1] = other.figures.id;
            }
        }
    }
    // The lift's own position is measured before the contact is finished.
    if (sample.flags & TouchFlag::Up) {
        Finish(static_cast<size_t>(&t - active_.data()), ContactEnd::Lifted);
    }
}

int TouchStatistics::FingersDown() const {
    return static_cast<int>(std::count_if(active_.begin(), active_.end(),
                                          [](const Tracked& t) { return !t.figures.palm; }));
}

void TouchStatistics::RaisePeak() {
    const int fingers = FingersDown();
    // An equal count keeps the earlier witness set.
    if (fingers <= peak_) {
        return;
    }
    peak_ = fingers;
    peakIds_.clear();
    for (const Tracked& t : active_) {
        if (!t.figures.palm) {
            peakIds_.push_back(t.figures.id);
        }
    }
}

// The contact counted as a finger until its palm flag came: the peak it helped to reach and
// the closest pair it was part of are no longer witnessed.
void TouchStatistics::TakeBackFinger(uint32_t id) {
    const auto found = std::find(peakIds_.begin(), peakIds_.end(), id);
    if (found != peakIds_.end()) {
        peakIds_.erase(found);
        // Peak 3 by ids 4, 5, 6: id 5 turns palm, the peak drops to 2, and RaisePeak lifts it back
        // to 3 only if three fingers are down now.
        peak_ = static_cast<int>(peakIds_.size());
        RaisePeak();
    }
    if (closestSeen_ && (closestIds_[0] == id || closestIds_[1] == id)) {
        // The pair can't be measured again, so the session's closest stays empty until a new pair
        // sets it.
        closestSeen_.reset();
    }
}

void TouchStatistics::Interrupt() {
    // In order of arrival, as lifts would have come.
    while (!active_.empty()) {
        // Finish erases index 0 and shifts the rest, so index 0 is always the oldest left.
        Finish(0, ContactEnd::Interrupted);
    }
}

void TouchStatistics::Finish(size_t index, ContactEnd end) {
    Tracked& t = active_[index];
    ContactFigures& f = t.figures;
    f.end = end;
    ++ended_[static_cast<size_t>(end)];
    f.stuck = false;
    // A summary's jitterMm becomes the worst rest, not the current one.
    f.jitterMm = f.worstJitterMm;
    const double screenW = scale_.Known() ? scale_.ToMmX(screenWPx_) : 0;
    const double screenH = scale_.Known() ? scale_.ToMmY(screenHPx_) : 0;
    const std::optional<StrokeMeasure> stroke = t.stroke.Measure(screenW, screenH);
    // Strokes shorter than kMinStrokeLengthMm keep no stroke; lastStroke_ is a copy with end
    // already set.
    if (stroke && stroke->lengthMm >= kMinStrokeLengthMm) {
        f.stroke = stroke;
        lastStroke_ = f;
    }
    Keep(f);
    // Erasing comes last: t and f point into active_ and are dead after this line.
    active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(index));
}

void TouchStatistics::Keep(const ContactFigures& figures) {
    if (figures.worstJitterMm) {
        // The session's worst is kept apart because finished_ drops its oldest beyond
        // kMaxFinishedContacts.
        worstFinishedJitter_ = std::max(worstFinishedJitter_.value_or(0.0), *figures.worstJitterMm);
    }
    finished_.push_back(figures);
    if (finished_.size() > kMaxFinishedContacts) {
        finished_.pop_front();
    }
}

void TouchStatistics::Tick(int64_t nowUs) {
    for (Tracked& t : active_) {
        ContactFigures& f = t.figures;
        if (!f.stuck && nowUs - f.lastUs >= kStuckAfterUs) {
            f.stuck = true;
            // everStuck counts each contact once in stuckCount_, however often it falls silent.
            if (!f.everStuck) {
                f.everStuck = true;
                ++stuckCount_;
            }
        }
    }
}

std::vector<ContactFigures> TouchStatistics::Active() const {
    std::vector<ContactFigures> list;
    list.reserve(active_.size());
    for (const Tracked& t : active_) {
        list.push_back(t.figures);
        // Live copies show the latest counted rest, empty after a block that did not count,
        // instead of the worst.
        list.back().jitterMm = t.rest.Jitter();
    }
    return list;
}

std::optional<Separation> TouchStatistics::ClosestNow() const {
    std::optional<Separation> closest;
    // Every pair of live non-palm contacts with known positions: quadratic, over at most
    // kMaxTrackedContacts.
    for (size_t i = 0; i < active_.size(); ++i) {
        for (size_t j = i + 1; j < active_.size(); ++j) {
            if (active_[i].figures.palm || active_[j].figures.palm) {
                continue;
            }
            const std::optional<Separation> s = Distance(active_[i].figures, active_[j].figures);
            if (s && (!closest || s->mm < closest->mm)) {
                closest = s;
            }
        }
    }
    return closest;
}

std::optional<double> TouchStatistics::WorstJitterMm() const {
    // Contacts dropped from finished_ still count through worstFinishedJitter_.
    std::optional<double> worst = worstFinishedJitter_;
    for (const Tracked& t : active_) {
        if (t.figures.worstJitterMm) {
            worst = std::max(worst.value_or(0.0), *t.figures.worstJitterMm);
        }
    }
    return worst;
}
