/*
 * Turns a stream of touch samples into landings on 13 targets, one target at a time, and then into
 * report text. The constructor places the targets in client pixels and marks those near a screen
 * edge. Feed keeps a ring of recent reports for each contact id. When a contact lifts, or a pen
 * leaves contact, RestingPoint picks the point where it held still, and Land judges that point
 * against the target whose index equals the number of landings so far. Summary and the text
 * functions only read the targets and landings, so they can be called at any point in the check.
 */
#include "diagnostics/AccuracyCheck.h"

#include <algorithm>
#include <cmath>

#include "diagnostics/Bars.h"
#include "diagnostics/CheckStrings.h"
#include "diagnostics/ContactList.h"
#include "diagnostics/TextPattern.h"

namespace {

// Contacts followed at once; more than any digitizer reports.
constexpr size_t kMaxContacts = 32;

} // namespace

// Negative sizes are clamped to 0. Without a known scale, every millimetre figure uses the nominal
// scale, so bars still apply while offsets are shown in pixels.
AccuracyCheck::AccuracyCheck(int width, int height, const PhysicalScale& scale, ScreenFrame frame)
    : width_(std::max(0, width)), height_(std::max(0, height)), known_(scale.Known()),
      work_(scale.Known() ? scale : ScaleFromDpi(kNominalDpi, kNominalDpi)) {
    // With no area there are no targets, so Done stays false and Land ignores every touch.
    if (width_ == 0 || height_ == 0) {
        return;
    }
    const double w = width_;
    const double h = height_;
    // The 2 mm inset is converted to pixels for each axis separately; for example, at 0.25 mm per
    // pixel, ix is 8 px.
    const double ix = kInsetMm / work_.mmPerPxX;
    const double iy = kInsetMm / work_.mmPerPxY;
    const double points[kTargetCount][2] = {
        {w / 2, h / 2},                                                           // centre
        {ix, iy},       {w - ix, iy},       {w - ix, h - iy},       {ix, h - iy}, // corners
        {w / 2, iy},    {w - ix, h / 2},    {w / 2, h - iy},        {ix, h / 2},  // edge midpoints
        {w / 4, h / 4}, {3 * w / 4, h / 4}, {3 * w / 4, 3 * h / 4}, {w / 4, 3 * h / 4},
    };
    const ScreenFrame screen = frame.For(width_, height_);
    // The targets are pushed in the same order as points, and Land takes them by landing count, so
    // this order is the order the user is asked for them.
    for (const auto& p : points) {
        targets_.push_back(
            {p[0], p[1], screen.EdgeDistanceMm(p[0], p[1], work_) <= Bar::kEdgeBandMm});
    }
}

void AccuracyCheck::Feed(const TouchSample& sample) {
    if (!SampleUsable(sample)) {
        return;
    }
    // The pointer is valid only until contacts_ changes, so each branch below uses it before any
    // erase or FollowContact.
    Contact* found = FindContact(contacts_, sample.id);
    if (sample.flags & TouchFlag::Canceled) {
        // The system took the contact away: no landing of the user's.
        if (found) {
            contacts_.erase(contacts_.begin() + (found - contacts_.data()));
        }
        return;
    }
    const bool up = (sample.flags & TouchFlag::Up) != 0;
    // A pen out of contact: lifted, or hovering (where its lift never came, it lifted then).
    const bool penAway = sample.pen && !(sample.flags & TouchFlag::Down) && !sample.InContact();
    if (up || penAway) {
        // A lift with no followed contact still lands at its own position. A pen seen only
        // hovering (no contact, no up flag) lands nothing.
        if (found || up) {
            std::optional<Report> rest;
            bool pen = sample.pen;
            std::optional<Report> hover;
            if (found) {
                // The resting point, pen flag and hover are copied out before the erase, because
                // erasing invalidates found.
                rest = RestingPoint(*found);
                pen = found->pen;
                hover = found->hover;
                contacts_.erase(contacts_.begin() + (found - contacts_.data()));
            }
            // A lift without any earlier report has only its own position.
            Land(rest ? rest->x : sample.clientX, rest ? rest->y : sample.clientY, pen, hover);
        }
        // A pen still in range keeps its latest hover, ready for its next touch-down. A pen out of
        // range, or one whose sample also says up, clears it.
        if (penAway && sample.InRange() && !up) {
            hovering_ = Hovering{sample.id, {sample.timeUs, sample.clientX, sample.clientY}};
        } else if (penAway) {
            hovering_.reset();
        }
        return;
    }
    Contact& contact =
        FollowContact(contacts_, sample.id, (sample.flags & TouchFlag::Down) != 0, kMaxContacts);
    // An empty ring means this is the contact's first report, so the hover is attached once, at
    // touch-down.
    if (sample.pen && contact.recent.empty()) {
        contact.pen = true;
        // Only the same id counts, and only within kHoverBeforeUs. For example, a hover at
        // t=1,000,000 µs and a touch at 1,080,000 µs is 80,000 µs apart, so it is taken. The hover
        // is reset either way, so a later touch can't reuse it.
        if (hovering_ && hovering_->id == sample.id &&
            sample.timeUs - hovering_->at.t <= kHoverBeforeUs) {
            contact.hover = hovering_->at;
        }
        hovering_.reset();
    }
    const Report report{sample.timeUs, sample.clientX, sample.clientY};
    // Until 128 reports arrive, next stays 0. After that, it marks the oldest slot, which is
    // overwritten.
    if (contact.recent.size() < kRecentReports) {
        contact.recent.push_back(report);
    } else {
        contact.recent[contact.next] = report;
        contact.next = (contact.next + 1) % kRecentReports;
    }
}

std::optional<AccuracyCheck::Report> AccuracyCheck::RestingPoint(const Contact& contact) const {
    const size_t n = contact.recent.size();
    if (n == 0) {
        return std::nullopt;
    }
    // Oldest first.
    std::vector<Report> r(n);
    // This rotation starts at next, which is 0 before the ring fills, so r is oldest first in both
    // states.
    for (size_t i = 0; i < n; ++i) {
        r[i] = contact.recent[(contact.next + i) % n];
    }
    // Whether reports first..last all lie within kStableMm of their mean; returns the mean.
    const auto mean = [&](size_t first, size_t last) {
        double sx = 0;
        double sy = 0;
        for (size_t i = first; i <= last; ++i) {
            sx += r[i].x;
            sy += r[i].y;
        }
        const double count = static_cast<double>(last - first + 1);
        // The mean's time is 0: only its position is used.
        return Report{0, sx / count, sy / count};
    };
    const auto stable = [&](size_t first, size_t last) {
        const Report m = mean(first, last);
        for (size_t i = first; i <= last; ++i) {
            if (std::hypot(work_.ToMmX(r[i].x - m.x), work_.ToMmY(r[i].y - m.y)) > kStableMm) {
                return false;
            }
        }
        return true;
    };
    // The latest stretch that holds still long enough, taken back as far as it stays still.
    for (size_t last = n; last-- > 0;) {
        size_t first = last;
        // The stretch's extent decides most steps at once: wider than twice the radius is never
        // still, within the radius always is.
        double minX = r[last].x, maxX = minX, minY = r[last].y, maxY = minY;
        while (first > 0) {
            const Report& p = r[first - 1];
            const double x0 = std::min(minX, p.x), x1 = std::max(maxX, p.x);
            const double y0 = std::min(minY, p.y), y1 = std::max(maxY, p.y);
            const double w = work_.ToMmX(x1 - x0);
            const double h = work_.ToMmY(y1 - y0);
            if (w > 2 * kStableMm || h > 2 * kStableMm) {
                break;
            }
            // The full stability test runs only when the box's diagonal exceeds kStableMm. Below
            // that, the mean lies inside the box, so every report is within kStableMm of it.
            if (std::hypot(w, h) > kStableMm && !stable(first - 1, last)) {
                break;
            }
            minX = x0, maxX = x1, minY = y0, maxY = y1;
            --first;
        }
        // For example, with reports 10 ms apart, 16 still reports span 150,000 µs and qualify.
        if (r[last].t - r[first].t >= kStableUs) {
            return mean(first, last);
        }
        if (first == 0) {
            break; // every earlier stretch is shorter still
        }
    }
    // If no stretch lasted kStableUs, the newest report is taken, including a lift's roll-off if
    // any.
    return r[n - 1];
}

void AccuracyCheck::Land(double x, double y, bool pen, const std::optional<Report>& hover) {
    if (Done() || targets_.empty()) {
        return;
    }
    // Nothing here advances past a refused touch, so the same target is asked for again.
    const AccuracyTarget& target = targets_[landings_.size()];
    const double dxMm = work_.ToMmX(x - target.x);
    const double dyMm = work_.ToMmY(y - target.y);
    const double offsetMm = std::hypot(dxMm, dyMm);
    if (offsetMm > kRefuseMm) {
        lastRefused_ = true;
        return;
    }
    lastRefused_ = false;
    // The pen's bar applies even in the edge band. The edge bar applies only to fingers.
    const double barMm = pen ? kPenBarMm : target.inEdgeBand ? kEdgeBarMm : kBarMm;
    AccuracyLanding landing;
    landing.pen = pen;
    if (hover) {
        const double hxMm = work_.ToMmX(hover->x - target.x);
        const double hyMm = work_.ToMmY(hover->y - target.y);
        AccuracyHover h;
        h.x = hover->x;
        h.y = hover->y;
        // The hover offset is reported in the check's unit, but withinBar below is always judged
        // in millimetres through work_.
        h.offset = known_ ? std::hypot(hxMm, hyMm)
                          : std::hypot(UnitsX(hover->x - target.x), UnitsY(hover->y - target.y));
        h.bar = MmToUnits(kHoverBarMm);
        h.withinBar = std::hypot(hxMm, hyMm) <= kHoverBarMm;
        landing.hover = h;
    }
    landing.x = x;
    landing.y = y;
    landing.dx = UnitsX(x - target.x);
    landing.dy = UnitsY(y - target.y);
    landing.offset = known_ ? offsetMm : std::hypot(landing.dx, landing.dy);
    // MmToUnits converts with the x scale only, so in pixels the bar is exact only where both axes
    // share a scale.
    landing.bar = MmToUnits(barMm);
    landing.withinBar = offsetMm <= barMm;
    // Each accepted landing moves Current to the next target.
    landings_.push_back(landing);
}

AccuracySummary AccuracyCheck::Summary() const {
    AccuracySummary summary;
    summary.landed = static_cast<int>(landings_.size());
    summary.complete = Done();
    if (landings_.empty()) {
        return summary;
    }
    bool allWithin = true;
    double meanDxMm = 0;
    double meanDyMm = 0;
    for (size_t i = 0; i < landings_.size(); ++i) {
        const AccuracyLanding& landing = landings_[i];
        summary.largest = std::max(summary.largest, landing.offset);
        summary.meanDx += landing.dx;
        summary.meanDy += landing.dy;
        // The millimetre means are kept beside the unit means so that the calibration test
        // compares against kBarMm even when offsets are in pixels.
        meanDxMm += work_.ToMmX(landing.x - targets_[i].x);
        meanDyMm += work_.ToMmY(landing.y - targets_[i].y);
        allWithin = allWithin && landing.withinBar && (!landing.hover || landing.hover->withinBar);
    }
    const double n = static_cast<double>(landings_.size());
    summary.meanDx /= n;
    summary.meanDy /= n;
    summary.meanShift = std::hypot(summary.meanDx, summary.meanDy);
    summary.pass = summary.complete && allWithin;
    // For example, a mean offset of (0.8, 0.7) mm has length about 1.06 mm, which is over 1 mm, so
    // calibration is suggested.
    summary.suggestCalibration =
        summary.complete && std::hypot(meanDxMm / n, meanDyMm / n) > kBarMm;
    return summary;
}

// One pen landing switches every shown figure to two decimals, so all lines of the report align.
int AccuracyCheck::OffsetDecimals() const {
    for (const AccuracyLanding& landing : landings_) {
        if (landing.pen) {
            return 2;
        }
    }
    return 1;
}

std::u16string SignedFixed(double value, int decimals) {
    std::u16string text = FormatFixed(value, decimals);
    // A plus sign is added only when a nonzero digit appears, so zero stays unsigned; a leading
    // minus is kept as is.
    if (text.find_first_of(u"123456789") != std::u16string::npos && text[0] != u'-') {
        text.insert(text.begin(), u'+');
    }
    return text;
}

namespace {

std::u16string Unit(const AccuracyCheck& check, CheckLookup lookup) {
    return CheckTextOf(lookup, check.InMillimetres() ? CheckText::Millimetres : CheckText::Pixels);
}

// A client position in the check's unit, from the top-left corner.
std::u16string Place(const AccuracyCheck& check, const PhysicalScale& scale, double x, double y,
                     CheckLookup lookup) {
    // Positions are converted with the check's scale, so they match the offsets' unit.
    if (check.InMillimetres()) {
        x = scale.ToMmX(x);
        y = scale.ToMmY(y);
    }
    const int d = check.OffsetDecimals();
    return FormatFixed(x, d) + u", " + FormatFixed(y, d) + u" " + Unit(check, lookup);
}

} // namespace

std::u16string LandingLabel(const AccuracyCheck& check, size_t i, CheckLookup lookup) {
    return FormatFixed(check.Landings()[i].offset, check.OffsetDecimals()) + u" " +
           Unit(check, lookup);
}

std::u16string HoverLabel(const AccuracyCheck& check, size_t i, CheckLookup lookup) {
    const std::optional<AccuracyHover>& hover = check.Landings()[i].hover;
    // Landings without a hover get an empty label.
    if (!hover) {
        return {};
    }
    return TextItem(CheckTextOf(lookup, CheckText::PenNames), 1) + u" " +
           FormatFixed(hover->offset, check.OffsetDecimals()) + u" " + Unit(check, lookup);
}

std::u16string AccuracySummaryLine(const AccuracyCheck& check, CheckLookup lookup) {
    using namespace CheckText;
    const AccuracySummary summary = check.Summary();
    const std::u16string unit = Unit(check, lookup);
    const int d = check.OffsetDecimals();
    return FormatPattern(CheckTextOf(lookup, SummaryLine),
                         {FormatFixed(summary.largest, d) + u" " + unit,
                          u"(" + SignedFixed(summary.meanDx, d) + u", " +
                              SignedFixed(summary.meanDy, d) + u") " + unit,
                          CheckTextOf(lookup, summary.pass ? Pass : Fail)});
}

CheckSection AccuracyReport(const AccuracyCheck& check, CheckLookup lookup) {
    using namespace CheckText;
    CheckSection section;
    section.title = CheckTextOf(lookup, AccuracyTitle);
    // With no targets or no landings, the section holds only its title.
    if (check.Targets().empty() || check.Landings().empty()) {
        return section;
    }
    const AccuracySummary summary = check.Summary();
    const std::u16string unit = Unit(check, lookup);
    if (!check.InMillimetres()) {
        section.lines.push_back(CheckTextOf(lookup, NoPhysicalSize));
    }
    // Until all 13 are done, a progress line shows the landed count against kTargetCount.
    if (!summary.complete) {
        section.lines.push_back(FormatPattern(
            CheckTextOf(lookup, TargetsTouched),
            {FormatInteger(summary.landed), FormatInteger(AccuracyCheck::kTargetCount)}));
    }
    const int d = check.OffsetDecimals();
    // Landings are a prefix of targets, so index i is valid in both vectors.
    for (size_t i = 0; i < check.Landings().size(); ++i) {
        const AccuracyTarget& target = check.Targets()[i];
        const AccuracyLanding& landing = check.Landings()[i];
        std::u16string line = FormatPattern(
            CheckTextOf(lookup, TargetLine),
            {FormatInteger(static_cast<long long>(i + 1)),
             Place(check, check.Scale(), target.x, target.y, lookup),
             Place(check, check.Scale(), landing.x, landing.y, lookup),
             u"(" + SignedFixed(landing.dx, d) + u", " + SignedFixed(landing.dy, d) + u") " + unit,
             FormatFixed(landing.offset, d) + u" " + unit,
             FormatFixed(landing.bar, d) + u" " + unit,
             CheckTextOf(lookup, landing.withinBar ? Pass : Fail)});
        if (landing.pen) {
            // "; pen, hovering 10.70, 5.00 mm: 0.70 mm (bar 1.00 mm) PASS"
            const std::optional<AccuracyHover>& hover = landing.hover;
            line += u"; " + std::u16string(CheckTextOf(lookup, PenWord)) + u", " +
                    TextItem(CheckTextOf(lookup, PenNames), 1) + u" ";
            // A pen landing without a hover shows "-" and is marked NotTested, not failed.
            line += hover ? Place(check, check.Scale(), hover->x, hover->y, lookup) + u": " +
                                FormatFixed(hover->offset, d) + u" " + unit
                          : u"-";
            line += u" " +
                    FormatPattern(CheckTextOf(lookup, BarOf),
                                  {FormatFixed(check.MmToUnits(AccuracyCheck::kHoverBarMm), d) +
                                   u" " + unit}) +
                    u" " +
                    CheckTextOf(lookup, !hover             ? NotTested
                                        : hover->withinBar ? Pass
                                                           : Fail);
        }
        section.lines.push_back(std::move(line));
    }
    // The summary line and the calibration hint appear only once the check is complete, matching
    // Summary, which sets pass only then.
    if (summary.complete) {
        section.lines.push_back(AccuracySummaryLine(check, lookup));
        if (summary.suggestCalibration) {
            section.lines.push_back(CheckTextOf(lookup, SuggestCalibration));
        }
    }
    section.verdict = !summary.complete ? CheckSection::Verdict::NotTested
                      : summary.pass    ? CheckSection::Verdict::Pass
                                        : CheckSection::Verdict::Fail;
    return section;
}
