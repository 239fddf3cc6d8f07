/*
 * Reads an evemu device description and its event log into frames of multi-touch contacts. Read
 * takes the X and Y maxima from the description's "A:" lines, then replays the "E:" lines through
 * a map of slots: slot, tracking-id and position events change the current slot's contact, and
 * each SYN_REPORT while any slot holds a contact adds a frame with a copy of every slot. Lines
 * supplies each file's text and is empty when the file can't be opened, so an unreadable file ends
 * in nullopt.
 */
#include "tests/support/EvemuRecording.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace evemu {
namespace {

// fgets stops at 511 characters, so a longer line arrives as several entries; each entry keeps its
// trailing newline.
std::vector<std::string> Lines(const std::wstring& path) {
    std::vector<std::string> lines;
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file) {
        return lines;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), file)) {
        lines.emplace_back(buffer);
    }
    std::fclose(file);
    return lines;
}

constexpr int kEvSyn = 0;
constexpr int kEvAbs = 3;
constexpr int kSlot = 0x2f;
constexpr int kPositionX = 0x35;
constexpr int kPositionY = 0x36;
constexpr int kTrackingId = 0x39;

} // namespace

std::optional<Recording> Read(const std::wstring& description, const std::wstring& events) {
    Recording recording;
    for (const std::string& line : Lines(description)) {
        unsigned code = 0;
        int minimum = 0;
        int maximum = 0;
        if (std::sscanf(line.c_str(), "A: %x %d %d", &code, &minimum, &maximum) == 3) {
            if (code == kPositionX) {
                recording.maxX = maximum;
            } else if (code == kPositionY) {
                recording.maxY = maximum;
            }
        }
    }
    // This is also the result when the description couldn't be opened, because both maxima then
    // stay 0.
    if (recording.maxX <= 0 || recording.maxY <= 0) {
        return std::nullopt;
    }
    std::map<int, Contact> slots; // by slot: the contacts down
    // The slot stays selected across reports, because later events name no slot until it changes.
    int slot = 0;
    long long firstUs = -1;
    for (const std::string& line : Lines(events)) {
        long long seconds = 0;
        long long micros = 0;
        unsigned type = 0;
        unsigned code = 0;
        char value[32] = {};
        if (std::sscanf(line.c_str(), "E: %lld.%lld %x %x %31s", &seconds, &micros, &type, &code,
                        value) != 5) {
            continue;
        }
        const long long us = seconds * 1000000 + micros;
        const long v = std::strtol(value, nullptr, 10);
        if (type == kEvAbs && code == kSlot) {
            slot = static_cast<int>(v);
        } else if (type == kEvAbs && code == kTrackingId) {
            if (v < 0) {
                slots[slot].up = true;
            } else {
                // A new tracking id starts a contact with down set and keeps the slot's last x and
                // y, since the kernel sends positions only when they change.
                slots[slot] = Contact{static_cast<int>(v), slots[slot].x, slots[slot].y, true};
            }
        } else if (type == kEvAbs && (code == kPositionX || code == kPositionY)) {
            (code == kPositionX ? slots[slot].x : slots[slot].y) = v;
        } else if (type == kEvSyn && code == 0 && !slots.empty()) {
            // Every report while a contact is down is a scan, also one where nothing moved: the
            // kernel leaves out values that did not change.
            if (firstUs < 0) {
                // Time zero is the first frame added, not the first event line.
                firstUs = us;
            }
            Frame frame;
            frame.timeUs = us - firstUs;
            for (auto it = slots.begin(); it != slots.end();) {
                frame.contacts.push_back(it->second);
                it->second.down = false;
                // Each contact is copied before down is cleared, so down is true only in the frame
                // it came down in. A lifted contact appears once, with up set, and then its slot
                // is dropped.
                it = it->second.up ? slots.erase(it) : std::next(it);
            }
            recording.frames.push_back(std::move(frame));
        }
    }
    if (recording.frames.empty()) {
        return std::nullopt;
    }
    return recording;
}

} // namespace evemu
