#pragma once
// The table of active touch contacts: at most ten, always packed into a prefix of the slots.

#include <array>
#include <cstdint>

#include "platform/TouchContact.h"

inline constexpr int32_t ContactRadius = 60;

extern const std::array<uint32_t, kContactSlots> ContactPalette;

void ResetContacts(ContactTable& table);
// Slot of the id, taking the first free slot for a new id; -1 when the table is full.
int FindOrAddContact(ContactTable& table, uint32_t id);
void RemoveContact(ContactTable& table, uint32_t id);
bool AnyContactActive(const ContactTable& table);
