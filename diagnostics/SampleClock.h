#pragma once
// Times of touch inputs in microseconds of one session clock, and how coarse they are.
//
// The input's own time is used while it behaves. Each input is measured from the latest input
// time, signed: inputs may arrive out of the order they were made, so a time a little behind the
// latest is a gap of 0, and a 32-bit millisecond counter may wrap. The arrival time (when the
// window's thread read the input) takes over for the rest of the session, going on from the last
// time by the arrival time passed since, when the input time
//  - is missing,
//  - stands still while inputs keep arriving,
//  - moves only in steps of the system tick while inputs arrive more often: its gaps would read
//    0 or a whole tick, or
//  - breaks: jumps far beyond what the arrival time moved meanwhile.
//
// The rules take times in microseconds with their source's resolution, so a finer source goes
// through the same rules as the millisecond TOUCHINPUT time.

#include <array>
#include <cstdint>
#include <optional>

enum class TimeSource {
    InputTime, // the input's own time
    Arrival,   // QueryPerformanceCounter when the message was read
};

// Why the arrival time took over.
enum class ArrivalReason { None, NoInputTime, StoodStill, TickSteps, ClockBreak };

struct ClockFacts {
    TimeSource source = TimeSource::InputTime;
    ArrivalReason reason = ArrivalReason::None;
    int64_t switchedAtUs = 0; // the session time at which the arrival time took over
    int64_t resolutionUs = 0; // of the times given now
};

class SampleClock {
  public:
    // TOUCHINPUT.dwTime is in whole milliseconds.
    static constexpr int64_t kMillisecondUs = 1000;
    // Arrival times are no finer than the window's thread takes its messages: about a
    // millisecond at best.
    static constexpr int64_t kArrivalResolutionUs = 1000;
    // An input time that has not moved for this long of arrival time is taken as standing still.
    static constexpr int64_t kStandStillUs = 100000;
    // An input time this far behind the latest, or this far ahead of what the arrival time
    // moved, has broken. Inputs that queue while the thread is busy arrive late, never early,
    // so a late arrival is no break.
    static constexpr int64_t kClockBreakUs = 1000000;
    // A tick-stepped input time: of the last kTickSteps steps of the input time between
    // messages, none is shorter than kTickMinUs, and kTickRepeats or more messages meanwhile
    // carried the same time as the one before.
    static constexpr int kTickSteps = 8;
    static constexpr int kTickRepeats = 4;
    static constexpr int64_t kTickMinUs = 9000;

    // TOUCHINPUT.dwTime (milliseconds; 0: none) of an input whose message was read at
    // arrivalUs. Inputs of one message share their arrival time.
    int64_t StampTouchInput(uint32_t inputTimeMs, int64_t arrivalUs);
    // An input time in microseconds of its source, which is this coarse (0: exact), or none.
    // With Trailing::Kept, a time a little behind the latest is given as it is: where devices
    // share one counter (the pointer frames' PerformanceCount) and each device's frames come in
    // order, such a time is another device's frame read after this one's, not a step back.
    enum class Trailing { Pinned, Kept };
    int64_t Stamp(std::optional<int64_t> inputUs, int64_t inputResolutionUs, int64_t arrivalUs,
                  Trailing trailing = Trailing::Pinned);

    // Now in the same clock: the latest stamp and the arrival time passed since. The input
    // time's base is the system's, which need not be the base of any clock read here.
    int64_t Now(int64_t arrivalUs) const;
    // The input times come from another source from now on (another input channel): the rules
    // start afresh with the next stamp, which goes on from Now(arrivalUs).
    void Rebase(int64_t arrivalUs);
    TimeSource Source() const { return source_; }
    ClockFacts Facts() const;
    // How coarse the times given now are: the allowance of every figure taken from them.
    int64_t ResolutionUs() const;
    bool Started() const { return started_; }

  private:
    void SwitchToArrival(ArrivalReason reason, int64_t arrivalUs);
    void WatchSteps(int64_t inputUs);

    TimeSource source_ = TimeSource::InputTime;
    ArrivalReason reason_ = ArrivalReason::None;
    bool started_ = false;
    int64_t base_ = 0; // added to every stamp: the session time when the source last changed
    bool rebased_ = false;
    int64_t firstInput_ = 0;
    int64_t latestInput_ = 0;        // the latest input time; times behind it do not move
    int64_t latestInputArrival_ = 0; // the arrival time when it was taken
    int64_t inputResolution_ = 0;
    int64_t lastStamp_ = 0;
    int64_t lastArrival_ = 0;
    int64_t arrivalOffset_ = 0; // added to arrival times once they are the source
    int64_t switchedAt_ = 0;
    // The unwrapped millisecond counter of StampTouchInput.
    bool rawStarted_ = false;
    uint32_t lastRawMs_ = 0;
    int64_t unwrappedMs_ = 0;
    // The input time's steps between messages, for the tick.
    int64_t messageInput_ = 0;
    std::array<int64_t, kTickSteps> steps_{};
    std::array<int, kTickSteps> repeatsAfter_{}; // messages that kept the time after each step
    int stepCount_ = 0;
    int64_t tickUs_ = 0; // the tick found
};
