#pragma once
// When the readout drawn is built again. Anything but motion (a contact coming or going, a
// reset, a new scale or display facts) builds it for the next frame. While contacts only move
// it is built at most every kMovingRefreshUs: the circles follow every report, text that
// changes faster than that can't be read, and drawing every contact's moved lines at every
// report costs several frames without figures. Figures that change with time alone (a stuck
// contact's silence, a rest's end) are built at least every kTimeRefreshUs.

#include <cstdint>

class ReadoutSchedule {
  public:
    static constexpr int64_t kMovingRefreshUs = 50000;
    static constexpr int64_t kTimeRefreshUs = 100000;

    // Something other than motion changed the figures.
    void Changed() { ++changed_; }
    // Contacts moved, and nothing else changed.
    void Moved() { ++moved_; }

    // Whether the readout built last is out of date at nowUs (a clock that went back: yes).
    bool Due(int64_t nowUs) const;
    void Built(int64_t nowUs);
    // Moves came since the last build: a frame must follow, or the figures shown stay behind.
    bool MovesPending() const { return moved_ != builtMoved_; }

  private:
    uint64_t changed_ = 0;
    uint64_t moved_ = 0;
    uint64_t builtChanged_ = 0;
    uint64_t builtMoved_ = 0;
    int64_t builtUs_ = 0;
    bool built_ = false;
};
