#pragma once
// The contacts a measure follows, found by the system's contact id. Every list holds records
// with an `id` member; lists are short (at most a few dozen), so a scan is the fastest way.

#include <cstddef>
#include <cstdint>
#include <vector>

template <typename Contact> Contact* FindContact(std::vector<Contact>& list, uint32_t id) {
    for (Contact& contact : list) {
        if (contact.id == id) {
            return &contact;
        }
    }
    return nullptr;
}

template <typename Contact>
const Contact* FindContact(const std::vector<Contact>& list, uint32_t id) {
    return FindContact(const_cast<std::vector<Contact>&>(list), id);
}

// The contact an input that is no lift belongs to: the one followed with its id, or a new one
// for a new id and for a touch-down (a held id's lift was lost). Beyond `capacity` contacts the
// one followed longest makes room.
template <typename Contact>
Contact& FollowContact(std::vector<Contact>& list, uint32_t id, bool touchDown, size_t capacity) {
    Contact* found = FindContact(list, id);
    if (found && !touchDown) {
        return *found;
    }
    if (found) {
        list.erase(list.begin() + (found - list.data()));
    } else if (!list.empty() && list.size() >= capacity) {
        list.erase(list.begin());
    }
    Contact& added = list.emplace_back();
    added.id = id;
    return added;
}
