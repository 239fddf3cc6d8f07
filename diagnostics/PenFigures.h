#pragma once
// A pen's figures, kept apart from the touch figures: a pen is no finger, and its bars are not
// the touch screen's. They are measured by the touch figures' rules: each stretch from
// touch-down to lift is one pen contact, judged on its report rate in time with the allowance of
// its times; a pen that rests, in contact or hovering (in range, not in contact), is measured in
// rested seconds with its trend taken out, once it settled. Besides: what the pen reports now,
// the ranges it reported, and the pressure sweep. Memory is bounded as the touch figures' is.
//
// One pen is followed at a time, as one digitizer reports one: a report of another pen id (a
// pen that came back into range under a new id, its leaving unreported) takes its place, and a
// contact of the one before still down ends as its lift lost.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "diagnostics/Bars.h"
#include "diagnostics/PhysicalScale.h"
#include "diagnostics/TouchSample.h"
#include "diagnostics/TouchStatistics.h"
#include "diagnostics/Verdicts.h"

// The values a pen may report besides its position, each where its SampleValue bit says so.
enum class PenValue : size_t { Pressure, TiltX, TiltY, Rotation };
inline constexpr size_t kPenValues = 4;
inline constexpr uint32_t kPenValueBits[kPenValues] = {SampleValue::Pressure, SampleValue::TiltX,
                                                       SampleValue::TiltY, SampleValue::Rotation};

// What a pen reported last.
struct PenState {
    uint32_t id = 0;
    int64_t timeUs = 0;
    double clientX = 0;
    double clientY = 0;
    std::optional<Point2> positionMm; // from the screen's top-left corner
    bool inRange = false;             // hovering or in contact
    bool inContact = false;
    uint32_t reported = 0; // SampleValue bits
    std::array<int32_t, kPenValues> values{};
    uint32_t penFlags = 0; // PenFlag bits

    bool Reported(PenValue v) const {
        return (reported & kPenValueBits[static_cast<size_t>(v)]) != 0;
    }
    int32_t Value(PenValue v) const { return values[static_cast<size_t>(v)]; }
};

// The lowest and highest of a value the pen reported.
struct ValueRange {
    int32_t low = 0;
    int32_t high = 0;
    void Take(int32_t value);
};

// The pressure sweep: pressing from light to hard. A rise between two reports is taken "slowly"
// when the pressure changed by at most a step's share of the range (5 %) within the
// kSweepWindowUs before it and the kSweepWindowUs after it, that is at most half the range per
// second, each window holding kSweepWindowReports reports or more, the one before it all in
// contact (a landing is no sweep). A faster press is not judged: its steps are the hand's.
struct PressureSweep {
    int levels = 0;      // distinct levels reached in contact
    int risenSlowly = 0; // levels crossed while rising slowly
    int largestStep = 0; // the largest rise between two reports while rising slowly, in levels
    // One level alone through kStuckPressureUs of contact.
    std::optional<uint32_t> stuckAt;
    int64_t lifts = 0; // lifts with a reported pressure
    int64_t liftsAtZero = 0;
};
inline constexpr int64_t kSweepWindowUs = 100000;
inline constexpr int kSweepWindowReports = 4;
inline constexpr int64_t kStuckPressureUs = 1000000;
// The sweep is tested once the pressure rose slowly across this share of the range.
inline constexpr double kSweepTestedShare = 0.5;
// Levels kept of a contact for the sweep's windows; a faster pen's oldest go first.
inline constexpr size_t kSweepLevelCapacity = 512;
// A pen silent this long left range without saying: its hovering rest starts afresh.
inline constexpr int64_t kPenSilentUs = 250000;
// How long a hovering pen's last report stands for it: the system may say nothing when a pen
// leaves range.
inline constexpr int64_t kPenShownUs = 500000;

// FAIL: a stuck level, or a rise that skipped more than 5 % of the range while rising slowly;
// PASS: none, once it rose slowly across half the range; else not tested.
Verdict JudgeSweep(const PressureSweep& sweep);
// Every lift came back to a pressure of 0.
Verdict JudgeLiftsAtZero(const PressureSweep& sweep);

class PenFigures {
  public:
    void SetScale(const PhysicalScale& scale) { scale_ = scale; }
    // A pen's input (TouchSample::pen). Unusable ones are left out.
    void Add(const TouchSample& sample);

    int64_t ContactCount() const { return contacts_; }
    int64_t InputCount() const { return inputs_; }
    // Inputs in range without contact, lifts left out.
    int64_t HoverInputs() const { return hovering_; }
    bool HoverSeen() const { return hovering_ > 0; }
    // The pen hovered but its tip never reported contact.
    bool TipNeverInContact() const { return hovering_ > 0 && contacts_ == 0; }
    // The pen's latest input; nothing before the first.
    const std::optional<PenState>& Latest() const { return latest_; }
    // In range at nowUs: in contact, or hovering with a report within kPenShownUs.
    bool InRangeAt(int64_t nowUs) const;

    // Ended contacts, oldest first, at most kMaxFinishedContacts, then those down now; each
    // with the Pen flag, its latest position and how it ended.
    std::vector<ContactFigures> List() const;
    // The contact down now, else the one that ended last.
    const ContactFigures* LatestContact() const;

    // Of every input that reported the value; the pressure also of those in contact alone.
    const std::optional<ValueRange>& Range(PenValue v) const {
        return ranges_[static_cast<size_t>(v)];
    }
    const std::optional<ValueRange>& PressureInContact() const { return pressureInContact_; }
    uint32_t PenFlagsSeen() const { return penFlagsSeen_; }
    PressureSweep Sweep() const;

    // The worst rested second, in contact and hovering.
    std::optional<double> WorstJitterMm() const { return worstJitter_; }
    std::optional<double> WorstHoverJitterMm() const { return worstHoverJitter_; }

  private:
    struct Level {
        int64_t t;
        int level;
    };
    // The pen in range.
    struct Track {
        uint32_t id = 0;
        int64_t lastUs = 0;
        bool down = false;
        ContactFigures figures; // of the contact down
        RestWindow rest;        // in contact
        RestWindow hoverRest;
        std::vector<Level> levels; // of the contact down, for the sweep's windows
        size_t nextStep = 1;       // levels[nextStep - 1] to levels[nextStep] is judged next
    };
    void StartContact(const TouchSample& sample);
    void TakeContactReport(const TouchSample& sample);
    void TakeLevel(int64_t t, int level);
    void JudgeStep(size_t step);
    void EndContact(ContactEnd end);
    void Forget();

    PhysicalScale scale_;
    std::optional<Track> track_;
    std::deque<ContactFigures> finished_;
    std::optional<PenState> latest_;
    std::array<std::optional<ValueRange>, kPenValues> ranges_;
    std::optional<ValueRange> pressureInContact_;
    uint32_t penFlagsSeen_ = 0;
    std::bitset<PenBar::kPressureMax + 1> levelsReached_;
    std::bitset<PenBar::kPressureMax + 1> risenSlowly_;
    int levelsReachedCount_ = 0;
    int risenSlowlyCount_ = 0;
    int largestStep_ = 0;
    int64_t contactUs_ = 0; // of the contacts ended, with a reported pressure
    int64_t lifts_ = 0;
    int64_t liftsAtZero_ = 0;
    std::optional<double> worstJitter_;
    std::optional<double> worstHoverJitter_;
    int64_t sessionAllowanceUs_ = 0;
    int64_t contacts_ = 0;
    int64_t inputs_ = 0;
    int64_t hovering_ = 0;
};
