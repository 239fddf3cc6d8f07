#pragma once
// Real touch-screen recordings (evemu, Linux multi-touch protocol B) read at test time, to drive
// the substitute touch source with a real digitizer's timing and motion.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace evemu {

struct Contact {
    int trackingId = 0;
    double x = 0; // in the device's units
    double y = 0;
    bool down = false; // came down in this frame
    bool up = false;   // lifted in this frame (at its last position)
};

// One report of the digitizer (up to its SYN_REPORT): every contact down, and those lifted in it.
struct Frame {
    int64_t timeUs = 0; // from the first frame
    std::vector<Contact> contacts;
};

struct Recording {
    double maxX = 0; // of ABS_MT_POSITION_X and _Y, from the description
    double maxY = 0;
    std::vector<Frame> frames;
};

// The recording of a device description (.desc) and its events (.events); nothing when either
// can't be read or holds no multi-touch frames.
std::optional<Recording> Read(const std::wstring& description, const std::wstring& events);

} // namespace evemu
