#pragma once
// The contacts a measure follows, found by the system's contact id. Every list holds records
// with an `id` member; lists are short (at most a few dozen), so a scan is the fastest way.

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
