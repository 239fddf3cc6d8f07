#pragma once
// One slot of the table of active touch contacts: a plain record, kept on the ground floor
// because the process state holds the table and the touch picture fills it.

#include <array>
#include <cstdint>

struct TouchContact {
    uint32_t colour; // 0x00BBGGRR
    uint32_t id;     // system contact id; kFreeContactId marks a free slot
    int32_t x;       // client pixels
    int32_t y;
};

inline constexpr uint32_t kFreeContactId = 0xFFFFFFFFu;
inline constexpr int kContactSlots = 10;

using ContactTable = std::array<TouchContact, kContactSlots>;
