#pragma once
// Contacts that were down when the window lost the input, or whose pointer capture it lost
// (canceled by the system). Their lifts may never come; when their reports do come back after
// all, they are what is left of a contact already ended, not a new contact and not a ghost. A
// report with the down flag is a new contact under the same id; one with the up flag is the last of
// the old one.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "diagnostics/TouchSample.h"

class InterruptedContacts {
  public:
    // Ids are kept until their contact comes down anew or lifts, at most this many: the oldest
    // go first.
    static constexpr size_t kCapacity = 256;

    void Interrupt(const std::vector<uint32_t>& ids);
    // True for a report of an interrupted contact; it no longer is one after its down or up.
    bool IsRemnant(const TouchSample& sample);
    bool Holds(uint32_t id) const;
    void Clear() { ids_.clear(); }

  private:
    std::vector<uint32_t> ids_; // oldest first
};
