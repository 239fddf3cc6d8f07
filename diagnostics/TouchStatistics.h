#pragma once
// Per-contact figures of a touch session, measured from the inputs as the system delivers them
// (before the ten-slot table drops any). Every input costs O(1) amortised; memory is bounded:
// at most kMaxTrackedContacts contacts are measured at once, each keeps at most
// kStrokePointCapacity points of its stroke and kRestPointCapacity of its current rest, and the
// summaries of the most recent kMaxFinishedContacts lifted contacts are kept for the report.
//
// Positions are taken in millimetres from the screen's top-left corner, so the figures that
// need millimetres (jitter, straightness, separation) are left out while the scale is unknown.
//
// A touch-down for an id still held ends the held contact (its lift was lost) and starts a new
// one; when kMaxTrackedContacts are measured, the one silent longest gives way to a new one.
// Inputs the measures can't take (SampleUsable) are counted as bad and left out.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "diagnostics/PhysicalScale.h"
#include "diagnostics/TouchSample.h"

inline constexpr int kMaxTrackedContacts = 64;
inline constexpr size_t kMaxFinishedContacts = 1000;
inline constexpr size_t kStrokePointCapacity = 2048;
inline constexpr size_t kRestPointCapacity = 512;
inline constexpr int kTableSlots = 10;             // what the touch picture can show
inline constexpr double kRestRadiusMm = 2.0;       // a resting finger stays this close to its mean
inline constexpr int64_t kRestMinimumUs = 1000000; // and this long, before its jitter counts
inline constexpr double kRestTravelMm = 0.5;       // a second that travels farther is moving
inline constexpr int64_t kStuckAfterUs = 2000000;  // no input this long without a lift: stuck
inline constexpr double kMinStrokeLengthMm = 10.0; // shorter strokes (taps) are not measured
inline constexpr int kMinReportsForRate = 5;       // report times, not inputs

struct Point2 {
    double x = 0;
    double y = 0;
};

// How far a stroke's points lie from their best-fit line. Points within Bar::kEdgeBandMm of a
// screen edge have a bar of their own, so they are counted apart.
struct StrokeMeasure {
    double maxMm = 0;                // every point
    double innerMaxMm = 0;           // points away from the edges
    std::optional<double> edgeMaxMm; // points near an edge, when there are any
    double lengthMm = 0;             // extent along the line
};

// A straight line: a point on it, its unit direction and the unit normal.
struct FittedLine {
    Point2 mean;
    Point2 direction;
    Point2 normal;

    double DistanceOf(Point2 p) const; // signed, along the normal
    double AlongOf(Point2 p) const;    // from the mean, along the direction
};

// Points of one stroke with the running sums of a total-least-squares line fit. The sums are
// exact over every point; the kept points are halved when full, keeping of each pair the one
// farther from the line at that moment, and later runs keep their farthest point, so a point
// that sticks out survives.
class StrokeFit {
  public:
    void Add(Point2 p);
    size_t Count() const { return count_; }
    // Nothing below two points. screenW/H: the screen in mm (0: no edge band).
    std::optional<StrokeMeasure> Measure(double screenWMm, double screenHMm) const;
    // The total-least-squares line through every point; needs a point.
    FittedLine Fit() const;
    // The points kept, at most kStrokePointCapacity + 1, in order.
    std::vector<Point2> Points() const;
    void Clear();

  private:
    void Halve();

    std::vector<Point2> kept_;
    size_t count_ = 0;
    size_t stride_ = 1; // every stride-th point is kept once halving started
    size_t sinceKept_ = 0;
    std::optional<Point2> pending_; // the candidate of the current run
    double pendingDistance_ = 0;
    Point2 origin_; // the first point; the sums are taken relative to it
    double sx_ = 0, sy_ = 0, sxx_ = 0, syy_ = 0, sxy_ = 0;
};

// A contact's rest, measured in blocks of kRestMinimumUs. Within a block the position's trend
// (a straight-line fit of position against time) is taken out, so a finger creeping slowly is
// not read as trembling: the jitter is the largest distance of a position from the trend. A
// block whose trend travels farther than kRestTravelMm is moving, not resting, and does not
// count; a position farther than kRestRadiusMm from the block's mean ends the block at once.
// The first block after touch-down and the first after such a move are the finger settling (a
// landing's shift, the end of a slide) and do not count either.
class RestWindow {
  public:
    // Returns the jitter of a rested second that this position completed.
    std::optional<double> Add(Point2 p, int64_t t);
    // Jitter of the latest rested second while the contact still rests.
    std::optional<double> Jitter() const { return latest_; }
    void Clear();

  private:
    struct Timed {
        Point2 p; // from the block's first position
        double s; // seconds from the block's start
    };
    struct Trend {
        Point2 at0;  // position at the block's start
        Point2 rate; // mm per second
        Point2 At(double s) const { return {at0.x + rate.x * s, at0.y + rate.y * s}; }
    };
    Trend Fit() const;
    double Spread(const Trend& trend) const;
    void StartBlock(Point2 origin, int64_t t);

    std::vector<Timed> kept_;
    size_t count_ = 0;
    Point2 origin_;
    double ss_ = 0, sss_ = 0, sx_ = 0, sy_ = 0, sxs_ = 0, sys_ = 0;
    int64_t start_ = 0;
    double lastS_ = 0;
    bool settling_ = true;
    std::optional<double> latest_;
};

// How a contact's measuring ended. Each kind is counted apart.
enum class ContactEnd : uint8_t {
    Down,        // still measured
    Lifted,      // its up arrived
    LiftLost,    // a touch-down came for its id, or it gave way while silent longest
    Interrupted, // the window lost the input while it was down: its lift may never come
    Canceled,    // the system canceled it (palm rejection, a pen, a gesture, a lost capture)
    Count_,      // the number of kinds
};
inline constexpr size_t kContactEndKinds = static_cast<size_t>(ContactEnd::Count_);

// A gap between two reports of a contact, by the frames around it.
struct FrameGap {
    int64_t us = 0;
    uint32_t fromFrame = 0;
    uint32_t toFrame = 0;
    uint32_t id = 0; // the contact's
};

// One contact's figures, live or after its lift.
struct ContactFigures {
    uint32_t id = 0;
    uint32_t flags = 0; // of its latest input
    int64_t firstUs = 0;
    int64_t lastUs = 0;
    int64_t reports = 0;     // inputs
    int64_t reportTimes = 0; // distinct times among them: two at one time are one report
    int64_t longestGapUs = 0;
    // The digitizer frames around the longest gap, when its reports came in frames.
    std::optional<FrameGap> longestGapFrames;
    std::optional<uint32_t> lastFrame;
    // The coarsest resolution of the session's times while it was measured: a gap may read this
    // much longer, a span this much shorter than it was.
    int64_t allowanceUs = 0;
    double clientX = 0; // latest position, client pixels
    double clientY = 0;
    double screenX = 0; // latest position, screen pixels
    double screenY = 0;
    std::optional<Point2> positionMm; // from the screen's top-left corner
    std::optional<Point2> sizeMm;     // when the digitizer reports one
    std::optional<double> jitterMm;   // of the current rest (live) or worst rest (summary)
    std::optional<double> worstJitterMm;
    std::optional<StrokeMeasure> stroke; // once ended, when long enough: information only
    bool stuck = false;                  // live: no input for kStuckAfterUs
    bool everStuck = false;
    ContactEnd end = ContactEnd::Down;
    bool beyondTable = false; // arrived while the table's ten slots were taken
    bool palm = false;        // an input of it carried the palm flag: never counted as a finger

    bool Ended() const { return end != ContactEnd::Down; }
    // Takes one report of the contact: its time into the rate's figures (two at one time are one
    // report), its position and flags. Returns whether its longest gap grew with it to one
    // between two frames.
    bool TakeReport(const TouchSample& sample, const PhysicalScale& scale);
    // Times are whole microseconds: no allowance is below one.
    int64_t EffectiveAllowanceUs() const { return allowanceUs > 1 ? allowanceUs : 1; }
    // Report times less one over the span plus the allowance.
    std::optional<double> MeanRateHz() const;
    // From the longest gap between two report times.
    std::optional<double> WorstRateHz() const;
};

// Judged from centre to centre: the sizes a digitizer reports are its own claim, and one that
// overstates them must not pass itself.
struct Separation {
    double mm = 0;                // centre to centre
    std::optional<double> edgeMm; // edge to edge, when both report a size: information
};

class TouchStatistics {
  public:
    void SetScale(const PhysicalScale& scale) { scale_ = scale; }
    const PhysicalScale& Scale() const { return scale_; }
    // The screen's size in pixels, for the distance of strokes from its edges.
    void SetScreenSize(int widthPx, int heightPx);

    // Marks contacts stuck that were silent kStuckAfterUs or more, the sample's own too. A sample
    // flagged canceled ends its contact as canceled; it is no report of a position.
    void Add(const TouchSample& sample);
    // Marks contacts stuck whose last input is kStuckAfterUs or more before now.
    void Tick(int64_t nowUs);
    // The window lost the input while contacts were down: their lifts may never come, so each
    // ends as interrupted instead of staying until it reads as stuck.
    void Interrupt();
    void Clear();

    // Every live contact, palms included.
    int ActiveCount() const { return static_cast<int>(active_.size()); }
    // Live contacts that are fingers: not flagged palm.
    int FingersDown() const;
    // The most fingers down at once. A contact flagged palm only after it counted takes its
    // share back, so the figure may fall short of a moment it did not witness, never exceed one.
    int PeakContacts() const { return peak_; }
    // Contacts flagged palm in the session, counted apart from the fingers.
    int64_t PalmCount() const { return palms_; }
    int64_t BeyondTableCount() const { return beyondTable_; }
    int64_t InputCount() const { return inputs_; }
    // Inputs that went into no figure: id 0, a lift of no contact, or bad ones.
    int64_t NotMeasuredInputs() const { return untracked_ + bad_; }
    int64_t BadInputs() const { return bad_; }
    int64_t StuckCount() const { return stuckCount_; }
    // Contacts that ended so.
    int64_t EndedCount(ContactEnd end) const { return ended_[static_cast<size_t>(end)]; }

    // Live contacts in order of arrival; jitterMm holds the current rest's jitter.
    std::vector<ContactFigures> Active() const;
    // Lifted contacts, oldest first, at most kMaxFinishedContacts.
    const std::deque<ContactFigures>& Finished() const { return finished_; }
    // The most recent lifted stroke long enough to be judged.
    const std::optional<ContactFigures>& LastStroke() const { return lastStroke_; }

    // The two closest live fingers now, and the closest two seen in the session (forgotten when
    // one of them turns out a palm).
    std::optional<Separation> ClosestNow() const;
    std::optional<Separation> ClosestSeen() const { return closestSeen_; }

    // Session-wide worst figures, over every contact measured (also those no longer kept).
    std::optional<double> WorstJitterMm() const;
    // The longest gap between two frames of one contact, where its reports came in frames.
    const std::optional<FrameGap>& LongestFrameGap() const { return longestFrameGap_; }

  private:
    struct Tracked {
        uint32_t id = 0;
        ContactFigures figures;
        StrokeFit stroke;
        RestWindow rest;
    };
    Tracked& Start(const TouchSample& sample);
    void Finish(size_t index, ContactEnd end);
    void RaisePeak();
    void TakeBackFinger(uint32_t id);
    void Keep(const ContactFigures& figures);
    std::optional<Separation> Distance(const ContactFigures& a, const ContactFigures& b) const;

    PhysicalScale scale_;
    int screenWPx_ = 0;
    int screenHPx_ = 0;
    std::vector<Tracked> active_;
    std::deque<ContactFigures> finished_;
    std::optional<ContactFigures> lastStroke_;
    std::optional<Separation> closestSeen_;
    std::optional<double> worstFinishedJitter_;
    std::optional<FrameGap> longestFrameGap_;
    int64_t sessionAllowanceUs_ = 0;
    int peak_ = 0;
    std::vector<uint32_t> peakIds_; // the fingers down when the peak was reached
    uint32_t closestIds_[2] = {0, 0};
    int64_t palms_ = 0;
    int64_t beyondTable_ = 0;
    int64_t inputs_ = 0;
    int64_t untracked_ = 0;
    int64_t bad_ = 0;
    int64_t stuckCount_ = 0;
    std::array<int64_t, kContactEndKinds> ended_{};
};
