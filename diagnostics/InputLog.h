#pragma once
// The most recent touch inputs of the session, for the CSV beside the report: a ring that
// keeps the last kInputLogCapacity inputs and grows only as far as it is used.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/TouchSample.h"

inline constexpr size_t kInputLogCapacity = 100000;

class InputLog {
  public:
    explicit InputLog(size_t capacity = kInputLogCapacity) : capacity_(capacity) {}
    void Add(const TouchSample& sample);
    void Clear();
    size_t Size() const { return ring_.size(); }
    uint64_t Total() const { return total_; } // every input seen, also those dropped
    // i = 0 is the oldest kept input.
    const TouchSample& At(size_t i) const;

    // Header and one line per kept input, oldest first, "\r\n" line ends: the session time in
    // microseconds (the header names where the times of the kept inputs came from), the
    // channel, the frame id, the contact id, touch or pen, the position in screen pixels (the
    // digitizer's raw one), the predicted position, the contact size, pressure, orientation,
    // rotation, tilt and the flags by name (TOUCHEVENTF or POINTER_FLAG and PEN_FLAG names).
    // Values an input does not have are left empty.
    std::string Csv() const;

  private:
    size_t capacity_;
    std::vector<TouchSample> ring_;
    size_t next_ = 0; // where the next input goes once the ring is full
    uint64_t total_ = 0;
};

// PEN_FLAG_* bits by name as the CSV has them, "BARREL|ERASER"; empty for none.
std::string PenFlagNames(uint32_t penFlags);
