#pragma once
// The accuracy check: 13 crosshair targets, one at a time; each touch is judged at the contact's
// resting point: the mean of its last stable stretch before the lift (at least 150 ms within
// 0.5 mm), or its last report when it never held still that long. Neither the lift's own report
// nor the roll-off before it counts: a finger leaving the glass moves. The bar is 1 mm, or 2 mm
// for a target within 3.5 mm of an edge of the screen (not of the window). A touch more than
// 15 mm from the current target is refused and the same target asked for again; only the current
// target counts, so a touch near another target can't be taken for it.
//
// A pen's landing has the pen's bar, 0.5 mm at every target (near the edges too), and where
// the pen hovered in its last report before touching down (within 100 ms) is judged against the
// target too, with a bar of 1 mm.
//
// Targets: the centre, the four corners and the four edge midpoints 2 mm inside the edges, and
// the four points halfway between the centre and the client's corners.
//
// Without a physical size every distance is taken at a nominal 96 pixels per inch and offsets
// are given in pixels: an estimate, which the check says on screen and in the report.

#include <cstdint>
#include <optional>
#include <vector>

#include "diagnostics/Bars.h"
#include "diagnostics/CheckSection.h"
#include "diagnostics/PhysicalScale.h"
#include "diagnostics/ScreenFrame.h"
#include "diagnostics/TouchSample.h"

struct AccuracyTarget {
    double x = 0; // client pixels
    double y = 0;
    bool inEdgeBand = false;
};

// Where a pen hovered just before it touched down, judged against the same target.
struct AccuracyHover {
    double x = 0; // client pixels
    double y = 0;
    double offset = 0;
    double bar = 0;
    bool withinBar = false;
};

// Offsets are in millimetres when the check has a physical size, in pixels otherwise.
struct AccuracyLanding {
    double x = 0; // client pixels
    double y = 0;
    double dx = 0; // landing minus target; x grows to the right, y downward
    double dy = 0;
    double offset = 0;
    double bar = 0;
    bool withinBar = false;
    bool pen = false; // landed by a pen: judged against the pen's bar
    // Where the pen hovered just before, where it reported that.
    std::optional<AccuracyHover> hover;
};

struct AccuracySummary {
    int landed = 0;
    double largest = 0;
    double meanDx = 0;
    double meanDy = 0;
    double meanShift = 0; // length of the mean offset
    bool complete = false;
    bool pass = false;               // complete, every landing and hover within its bar
    bool suggestCalibration = false; // complete, mean shift beyond the 1 mm bar
};

class AccuracyCheck {
  public:
    static constexpr int kTargetCount = 13;
    static constexpr double kInsetMm = 2.0;
    static constexpr double kBarMm = 1.0;
    static constexpr double kEdgeBarMm = 2.0;
    static constexpr double kPenBarMm = PenBar::kAccuracyMm;
    static constexpr double kHoverBarMm = PenBar::kHoverAccuracyMm;
    static constexpr int64_t kHoverBeforeUs = 100000;
    static constexpr double kRefuseMm = 15.0;
    static constexpr double kNominalDpi = 96.0;
    // A contact rests where it stays this close to its mean for this long.
    static constexpr double kStableMm = 0.5;
    static constexpr int64_t kStableUs = 150000;
    // Reports kept of each contact: the stable stretch and the roll-off after it.
    static constexpr size_t kRecentReports = 128;

    AccuracyCheck() = default; // no targets
    // frame: where the client area stands on its monitor (default: it is the whole screen).
    AccuracyCheck(int width, int height, const PhysicalScale& scale, ScreenFrame frame = {});

    // Unusable samples (SampleUsable) are left out; a touch the system canceled lands nowhere.
    // A pen's inputs (TouchSample::pen) land when it leaves contact; before, it hovers.
    void Feed(const TouchSample& sample);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool InMillimetres() const { return known_; }
    // The physical scale, or the nominal one the distances are taken at without it.
    const PhysicalScale& Scale() const { return work_; }
    const std::vector<AccuracyTarget>& Targets() const { return targets_; }
    // One per target done, in target order.
    const std::vector<AccuracyLanding>& Landings() const { return landings_; }
    // The target asked for now; equals the target count once done.
    int Current() const { return static_cast<int>(landings_.size()); }
    bool Done() const { return !targets_.empty() && landings_.size() == targets_.size(); }
    // The last lift was refused as too far from the current target.
    bool LastRefused() const { return lastRefused_; }
    AccuracySummary Summary() const;
    // Decimals of the offsets shown: a pen's bar is half a millimetre.
    int OffsetDecimals() const;
    // A length in the check's unit.
    double MmToUnits(double mm) const { return known_ ? mm : mm / work_.mmPerPxX; }

  private:
    struct Report {
        int64_t t;
        double x; // client pixels
        double y;
    };
    struct Contact {
        uint32_t id = 0;
        std::vector<Report> recent; // a ring of the last kRecentReports
        size_t next = 0;            // where the next report goes once the ring is full
        bool pen = false;
        std::optional<Report> hover; // a pen's, just before it touched down
    };
    // A pen in range, not in contact: where it hovered last.
    struct Hovering {
        uint32_t id = 0;
        Report at;
    };
    // Where the contact rested last, in client pixels; nothing without a report.
    std::optional<Report> RestingPoint(const Contact& contact) const;
    double UnitsX(double px) const { return known_ ? px * work_.mmPerPxX : px; }
    double UnitsY(double px) const { return known_ ? px * work_.mmPerPxY : px; }
    void Land(double x, double y, bool pen, const std::optional<Report>& hover);

    int width_ = 0;
    int height_ = 0;
    bool known_ = false;
    PhysicalScale work_; // the physical scale, or the nominal one
    std::vector<AccuracyTarget> targets_;
    std::vector<AccuracyLanding> landings_;
    std::vector<Contact> contacts_;
    std::optional<Hovering> hovering_; // one pen hovers at a time
    bool lastRefused_ = false;
};

// A value with its sign always shown, for offsets: "+0.3", "-1.2", "0.0".
std::u16string SignedFixed(double value, int decimals);
// The offset beside target i once done, "0.4 mm"; its hover's, "hovering 0.70 mm".
std::u16string LandingLabel(const AccuracyCheck& check, size_t i,
                            CheckLookup lookup = LookupString);
std::u16string HoverLabel(const AccuracyCheck& check, size_t i, CheckLookup lookup = LookupString);
// The summary line: largest offset, mean offset vector and PASS or FAIL.
std::u16string AccuracySummaryLine(const AccuracyCheck& check, CheckLookup lookup = LookupString);
// The report section: each target with its landing and offset, the summary and the verdict.
CheckSection AccuracyReport(const AccuracyCheck& check, CheckLookup lookup = LookupString);
