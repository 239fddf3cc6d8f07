/*
 * Runs a line-drawing check. The constructor places eight target lines inset from the client
 * edges, and Feed follows each contact's stroke in screen millimetres. On a lift, Judge either
 * refuses the stroke or fits a line to it and stores a result. Targets are taken in order:
 * results_.size() indexes the next one. Without a known physical scale the geometry uses
 * ScaleFromDpi(kNominalDpi, kNominalDpi), and Units turns the figures into pixels. The report
 * functions format Summary, Results and LastRefusal.
 */
#include "diagnostics/LineCheck.h"

#include <algorithm>
#include <cmath>

#include "diagnostics/Bars.h"
#include "diagnostics/CheckStrings.h"
#include "diagnostics/ContactList.h"
#include "diagnostics/TextPattern.h"

namespace {

// Strokes followed at once; more than hands lay on a ruler.
constexpr size_t kMaxContacts = 10;

} // namespace

LineCheck::LineCheck(int width, int height, const PhysicalScale& scale, ScreenFrame frame)
    : width_(std::max(0, width)), height_(std::max(0, height)), known_(scale.Known()),
      work_(scale.Known() ? scale : ScaleFromDpi(kNominalDpi, kNominalDpi)),
      frame_(frame.For(std::max(0, width), std::max(0, height))) {
    // A zero width or height leaves lines_ empty, and Feed then ignores every sample.
    if (width_ == 0 || height_ == 0) {
        return;
    }
    const double w = width_;
    const double h = height_;
    // The inset in pixels is capped at half the client size, so on a tiny client the ends meet at
    // the centre rather than crossing.
    const double ix = std::min(kInsetMm / work_.mmPerPxX, w / 2);
    const double iy = std::min(kInsetMm / work_.mmPerPxY, h / 2);
    lines_ = {
        {{ix, iy}, {w - ix, h - iy}},     // diagonal down
        {{ix, h - iy}, {w - ix, iy}},     // diagonal up
        {{ix, h / 2}, {w - ix, h / 2}},   // horizontal through the centre
        {{w / 2, iy}, {w / 2, h - iy}},   // vertical through the centre
        {{ix, iy}, {w - ix, iy}},         // top edge
        {{w - ix, iy}, {w - ix, h - iy}}, // right edge
        {{ix, h - iy}, {w - ix, h - iy}}, // bottom edge
        {{ix, iy}, {ix, h - iy}},         // left edge
    };
}

Point2 LineCheck::ToScreenMm(double clientX, double clientY) const {
    // Client pixels become screen pixels by adding the frame origin, then millimetres through the
    // working scale.
    return {work_.ToMmX(frame_.originX + clientX), work_.ToMmY(frame_.originY + clientY)};
}

Point2 LineCheck::ToClient(Point2 screenMm) const {
    // The inverse of ToScreenMm.
    return {screenMm.x / work_.mmPerPxX - frame_.originX,
            screenMm.y / work_.mmPerPxY - frame_.originY};
}

double LineCheck::Units(double mm) const {
    // Pixels use the horizontal scale only: at 0.25 mm per px, 1 mm becomes 4 px.
    return known_ ? mm : mm / work_.mmPerPxX;
}

double LineCheck::Bar(bool nearEdge) const {
    return Units(nearEdge ? Bar::kLinearityEdgeMm : Bar::kLinearityMm);
}

LineCheck::Marked LineCheck::CurrentMarks() const {
    // Requires !Done(), since results_.size() is the index of the current target.
    const LineMarks& marks = lines_[results_.size()];
    Marked m;
    m.from = ToScreenMm(marks.from.x, marks.from.y);
    const Point2 to = ToScreenMm(marks.to.x, marks.to.y);
    m.length = std::hypot(to.x - m.from.x, to.y - m.from.y);
    if (m.length > 0) {
        // A zero-length target leaves direction at its default, and Follow then skips the
        // projection.
        m.direction = {(to.x - m.from.x) / m.length, (to.y - m.from.y) / m.length};
    }
    return m;
}

void LineCheck::Follow(Contact& contact, const TouchSample& sample) const {
    const Point2 p = ToScreenMm(sample.clientX, sample.clientY);
    contact.stroke.Add(p);
    if (Done()) {
        return;
    }
    const Marked m = CurrentMarks();
    if (!(m.length > 0)) {
        return;
    }
    // along is the projection onto the target and across is the distance from it. For a target
    // from (0,0) to (100,0), the point (30,2) gives along 30 and across 2.
    const double along = (p.x - m.from.x) * m.direction.x + (p.y - m.from.y) * m.direction.y;
    const double across = (p.x - m.from.x) * -m.direction.y + (p.y - m.from.y) * m.direction.x;
    contact.stray = std::max(contact.stray, std::fabs(across));
    // hi is set before lo. On the first point lo is still empty, so both start at along. Swapping
    // the two lines would make hi compare against a value it never had.
    contact.hi = contact.lo ? std::max(contact.hi, along) : along;
    contact.lo = std::min(contact.lo.value_or(along), along);
}

void LineCheck::Feed(const TouchSample& sample) {
    if (!SampleUsable(sample) || lines_.empty()) {
        return;
    }
    // An up or a cancel ends the stroke. A canceled stroke is dropped without judging.
    if (sample.flags & (TouchFlag::Up | TouchFlag::Canceled)) {
        Contact* found = FindContact(contacts_, sample.id);
        // A stroke the system canceled is not the user's to judge.
        if (found && !(sample.flags & TouchFlag::Canceled)) {
            Judge(*found);
        }
        if (found) {
            contacts_.erase(contacts_.begin() + (found - contacts_.data()));
        }
        return;
    }
    // A touch-down for an id still held starts its stroke afresh: the lift was lost.
    Follow(FollowContact(contacts_, sample.id, (sample.flags & TouchFlag::Down) != 0, kMaxContacts),
           sample);
}

void LineCheck::Judge(const Contact& contact) {
    if (Done()) {
        return;
    }
    const double length = CurrentMarks().length;
    // The span along the target is clipped to its ends. For a 100 mm target with lo −5 and hi 80,
    // covered is 80 and coverage is 0.8.
    const double covered =
        contact.lo ? std::clamp(contact.hi, 0.0, length) - std::clamp(*contact.lo, 0.0, length)
                   : 0.0;
    const double coverage = length > 0 ? covered / length : 0;
    const PhysicalScale& s = work_;
    const double screenW = s.ToMmX(frame_.screenWidth);
    const double screenH = s.ToMmY(frame_.screenHeight);
    const std::optional<StrokeMeasure> measure = contact.stroke.Measure(screenW, screenH);
    // A refused stroke adds no result, so the same target waits. The refusal is kept for
    // LineRefusalLine.
    if (!measure || contact.stray > kStrayMm || coverage < kMinCoverage) {
        lastRefusal_ = LineRefusal{Units(contact.stray), coverage};
        return;
    }
    // An accepted stroke clears the last refusal.
    lastRefusal_.reset();
    const FittedLine fit = contact.stroke.Fit();
    LineResult result;
    double lo = 0;
    double hi = 0;
    bool first = true;
    for (const Point2& p : contact.stroke.Points()) {
        const Point2 client = ToClient(p);
        const double deviation = fit.DistanceOf(p);
        // Each point keeps its deviation from the fit in the check's unit, and whether it lies
        // within kEdgeBandMm of a screen edge.
        const double edgeMm = frame_.EdgeDistanceMm(client.x, client.y, work_);
        result.points.push_back({static_cast<float>(client.x), static_cast<float>(client.y),
                                 static_cast<float>(Units(deviation)), edgeMm <= Bar::kEdgeBandMm});
        const double along = fit.AlongOf(p);
        // lo and hi become the extreme projections on the fitted line, so the fit is drawn exactly
        // over the stroke.
        lo = first ? along : std::min(lo, along);
        hi = first ? along : std::max(hi, along);
        first = false;
    }
    result.fitFrom =
        ToClient({fit.mean.x + fit.direction.x * lo, fit.mean.y + fit.direction.y * lo});
    result.fitTo = ToClient({fit.mean.x + fit.direction.x * hi, fit.mean.y + fit.direction.y * hi});
    // The normal is mapped through ToClient and made unit length again. The millimetres per pixel
    // can differ in x and y, so its direction in client pixels can differ from its direction in
    // millimetres.
    const Point2 normalEnd = ToClient({fit.mean.x + fit.normal.x, fit.mean.y + fit.normal.y});
    const Point2 mean = ToClient(fit.mean);
    const double normalLength = std::hypot(normalEnd.x - mean.x, normalEnd.y - mean.y);
    result.normal = {(normalEnd.x - mean.x) / normalLength, (normalEnd.y - mean.y) / normalLength};
    result.innerLargest = Units(measure->innerMaxMm);
    if (measure->edgeMaxMm) {
        result.edgeLargest = Units(*measure->edgeMaxMm);
    }
    result.largest = Units(measure->maxMm);
    // Judged on the millimetre figures, not the Units values. A stroke with no point near an edge
    // counts as 0 there.
    result.withinBar = measure->innerMaxMm <= Bar::kLinearityMm &&
                       measure->edgeMaxMm.value_or(0.0) <= Bar::kLinearityEdgeMm;
    results_.push_back(std::move(result));
}

std::vector<std::vector<Point2>> LineCheck::LiveStrokes() const {
    std::vector<std::vector<Point2>> strokes;
    for (const Contact& contact : contacts_) {
        std::vector<Point2>& points = strokes.emplace_back(contact.stroke.Points());
        for (Point2& p : points) {
            p = ToClient(p);
        }
    }
    return strokes;
}

LineSummary LineCheck::Summary() const {
    LineSummary summary;
    summary.drawn = static_cast<int>(results_.size());
    summary.complete = Done();
    bool allWithin = true;
    for (size_t i = 0; i < results_.size(); ++i) {
        // largestLine < 0 means nothing is taken yet, so the first result always is. After that
        // only a strictly larger value replaces it, so a tie keeps the earlier line.
        if (summary.largestLine < 0 || results_[i].largest > summary.largest) {
            summary.largest = results_[i].largest;
            summary.largestLine = static_cast<int>(i);
        }
        allWithin = allWithin && results_[i].withinBar;
    }
    // Passing needs every target drawn as well as every line within its bar.
    summary.pass = summary.complete && allWithin;
    return summary;
}

namespace {

std::u16string Unit(const LineCheck& check, CheckLookup lookup) {
    return CheckTextOf(lookup, check.InMillimetres() ? CheckText::Millimetres : CheckText::Pixels);
}

std::u16string Amount(const LineCheck& check, double value, CheckLookup lookup) {
    // Millimetres get two decimals and pixels one.
    return FormatFixed(value, check.InMillimetres() ? 2 : 1) + u" " + Unit(check, lookup);
}

// A client position in the check's unit, from the client's top-left corner.
std::u16string Place(const LineCheck& check, Point2 p, CheckLookup lookup) {
    if (check.InMillimetres()) {
        p = {check.Scale().ToMmX(p.x), check.Scale().ToMmY(p.y)};
    }
    return FormatFixed(p.x, 1) + u", " + FormatFixed(p.y, 1) + u" " + Unit(check, lookup);
}

std::u16string Percent(double share) {
    return FormatFixed(share * 100, 0) + u" %";
}

} // namespace

std::u16string LineSummaryLine(const LineCheck& check, CheckLookup lookup) {
    using namespace CheckText;
    const LineSummary summary = check.Summary();
    const CheckSection::Verdict verdict = !summary.complete ? Verdict::NotTested
                                          : summary.pass    ? Verdict::Pass
                                                            : Verdict::Fail;
    const StringId verdictText = verdict == Verdict::Pass   ? Pass
                                 : verdict == Verdict::Fail ? Fail
                                                            : NotTested;
    return FormatPattern(CheckTextOf(lookup, LineTotals),
                         {FormatInteger(summary.drawn), FormatInteger(LineCheck::kLineCount),
                          summary.largestLine < 0 ? u"-" : Amount(check, summary.largest, lookup),
                          summary.largestLine < 0 ? u"-" : FormatInteger(summary.largestLine + 1),
                          CheckTextOf(lookup, verdictText)});
}

std::u16string LineRefusalLine(const LineCheck& check, CheckLookup lookup) {
    const std::optional<LineRefusal>& refusal = check.LastRefusal();
    if (!refusal) {
        // No refusal gives an empty string.
        return {};
    }
    return FormatPattern(
        CheckTextOf(lookup, CheckText::LineRefused),
        {FormatFixed(refusal->stray, 1) + u" " + Unit(check, lookup),
         FormatFixed(check.Units(LineCheck::kStrayMm), 1) + u" " + Unit(check, lookup),
         Percent(refusal->coverage), Percent(LineCheck::kMinCoverage)});
}

CheckSection LineReport(const LineCheck& check, CheckLookup lookup) {
    using namespace CheckText;
    CheckSection section;
    section.title = CheckTextOf(lookup, LineTitle);
    // With no targets the section has only its title and its default verdict.
    if (check.Lines().empty()) {
        return section;
    }
    if (!check.InMillimetres()) {
        section.lines.push_back(CheckTextOf(lookup, NoPhysicalSize));
    }
    for (size_t i = 0; i < check.Results().size(); ++i) {
        const LineMarks& marks = check.Lines()[i];
        const LineResult& result = check.Results()[i];
        // One row per judged target: its marks, the inner and edge deviations against their bars,
        // and "-" for the edge when no point lay near an edge.
        section.lines.push_back(FormatPattern(
            CheckTextOf(lookup, LineRow),
            {FormatInteger(static_cast<long long>(i + 1)), Place(check, marks.from, lookup),
             Place(check, marks.to, lookup), Amount(check, result.innerLargest, lookup),
             Amount(check, check.Bar(false), lookup),
             result.edgeLargest ? Amount(check, *result.edgeLargest, lookup) : u"-",
             Amount(check, check.Bar(true), lookup),
             CheckTextOf(lookup, result.withinBar ? Pass : Fail)}));
    }
    section.lines.push_back(LineSummaryLine(check, lookup));
    const LineSummary summary = check.Summary();
    // The same verdict rule as LineSummaryLine, so the summary text and the section agree.
    section.verdict = !summary.complete ? Verdict::NotTested
                      : summary.pass    ? Verdict::Pass
                                        : Verdict::Fail;
    return section;
}
