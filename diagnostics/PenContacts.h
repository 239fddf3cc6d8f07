#pragma once
// A pen's inputs, kept apart from the touch figures: a pen is no finger, and its bars are not
// the touch screen's. Each stretch from touch-down to lift is one pen contact; inputs while the
// pen hovers (in range, not in contact) are counted but belong to no contact. Memory is bounded
// as the touch figures' is.

#include <cstdint>
#include <deque>
#include <vector>

#include "diagnostics/PhysicalScale.h"
#include "diagnostics/TouchSample.h"
#include "diagnostics/TouchStatistics.h"

class PenContacts {
  public:
    void SetScale(const PhysicalScale& scale) { scale_ = scale; }
    // A pen's input (TouchSample::pen). Unusable ones are left out.
    void Add(const TouchSample& sample);
    void Clear();

    int64_t ContactCount() const { return contacts_; }
    int64_t InputCount() const { return inputs_; }
    int64_t HoverInputs() const { return hovering_; }
    // Ended contacts, oldest first, at most kMaxFinishedContacts, then the one down now; each
    // with the Pen flag, its latest position and how it ended.
    std::vector<ContactFigures> List() const;

  private:
    void Finish(size_t index, ContactEnd end);

    PhysicalScale scale_;
    std::deque<ContactFigures> finished_;
    std::vector<ContactFigures> down_; // at most one per pen id, in order of arrival
    int64_t contacts_ = 0;
    int64_t inputs_ = 0;
    int64_t hovering_ = 0;
};
