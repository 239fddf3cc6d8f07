/*
 * Holds an oldest-first list of ids whose contacts were cut off. Each later report of such an id
 * is judged a remnant or a new contact, and the id is dropped on its down or its up.
 */
#include "diagnostics/InterruptedContacts.h"

#include <algorithm>

void InterruptedContacts::Interrupt(const std::vector<uint32_t>& ids) {
    for (uint32_t id : ids) {
        if (!Holds(id)) {
            ids_.push_back(id);
        }
    }
    // Keeps only the newest kCapacity ids.
    if (ids_.size() > kCapacity) {
        ids_.erase(ids_.begin(), ids_.end() - static_cast<std::ptrdiff_t>(kCapacity));
    }
}

bool InterruptedContacts::Holds(uint32_t id) const {
    return std::find(ids_.begin(), ids_.end(), id) != ids_.end();
}

bool InterruptedContacts::IsRemnant(const TouchSample& sample) {
    const auto found = std::find(ids_.begin(), ids_.end(), sample.id);
    if (found == ids_.end()) {
        return false;
    }
    if (sample.flags & (TouchFlag::Down | TouchFlag::Up)) {
        ids_.erase(found);
    }
    // A report with the up flag is still a remnant (true). One with the down flag is a new contact
    // (false).
    return !(sample.flags & TouchFlag::Down);
}
