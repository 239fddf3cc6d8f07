/*
 * Keeps a pen's contacts apart from the touch figures. Each usable report extends the contact of
 * its id that is still down, opens a new contact when it touches, or else counts as hovering. A
 * contact ends on a lift, on a cancel, on a second touch-down for its id, or when the tracked list
 * is full. Ended contacts move to a bounded history, and List returns that history ahead of the
 * contacts down now.
 */
#include "diagnostics/PenContacts.h"

#include "diagnostics/ContactList.h"

void PenContacts::Clear() {
    // The scale outlives the reset, so no further SetScale is needed after Clear.
    const PhysicalScale scale = scale_;
    *this = PenContacts{};
    scale_ = scale;
}

void PenContacts::Finish(size_t index, ContactEnd end) {
    ContactFigures& f = down_[index];
    f.end = end;
    finished_.push_back(f);
    // Once there are more than kMaxFinishedContacts, the oldest contact is dropped first.
    if (finished_.size() > kMaxFinishedContacts) {
        finished_.pop_front();
    }
    down_.erase(down_.begin() + static_cast<std::ptrdiff_t>(index));
}

void PenContacts::Add(const TouchSample& sample) {
    ++inputs_;
    if (!SampleUsable(sample)) {
        return;
    }
    ContactFigures* found = FindContact(down_, sample.id);
    // A second touch-down for an id that is still down means its lift was never seen: the old
    // contact ends as LiftLost, and this report opens a new one.
    if (found && (sample.flags & TouchFlag::Down)) {
        Finish(static_cast<size_t>(found - down_.data()), ContactEnd::LiftLost);
        found = nullptr;
    }
    if (!found) {
        // A pen in contact without its touch-down still touches: a lost down must not hide it.
        const bool touching = (sample.flags & TouchFlag::Down) || sample.InContact();
        // A lift or cancel for an id that is not down opens no contact; it is only counted, as
        // hovering is.
        if (!touching || (sample.flags & (TouchFlag::Up | TouchFlag::Canceled))) {
            ++hovering_;
            return;
        }
        // When the list is full, the contact at index 0 (the earliest arrival) ends as LiftLost to
        // make room.
        if (down_.size() >= static_cast<size_t>(kMaxTrackedContacts)) {
            Finish(0, ContactEnd::LiftLost);
        }
        ++contacts_;
        ContactFigures& added = down_.emplace_back();
        added.id = sample.id;
        added.firstUs = sample.timeUs;
        found = &added;
    }
    ContactFigures& f = *found;
    // reportTimes counts distinct times: a report at the same time as the last adds to reports,
    // but not to reportTimes.
    if (f.reports == 0 || sample.timeUs > f.lastUs) {
        ++f.reportTimes;
    }
    ++f.reports;
    f.lastUs = sample.timeUs;
    f.flags = sample.flags | TouchFlag::Pen;
    f.clientX = sample.clientX;
    f.clientY = sample.clientY;
    f.screenX = sample.screenX;
    f.screenY = sample.screenY;
    if (scale_.Known()) {
        f.positionMm = Point2{scale_.ToMmX(sample.screenX), scale_.ToMmY(sample.screenY)};
    }
    // The ending report is recorded first, so the finished contact keeps the lift's position.
    if (sample.flags & TouchFlag::Canceled) {
        Finish(static_cast<size_t>(found - down_.data()), ContactEnd::Canceled);
    } else if (sample.flags & TouchFlag::Up) {
        Finish(static_cast<size_t>(found - down_.data()), ContactEnd::Lifted);
    }
}

std::vector<ContactFigures> PenContacts::List() const {
    std::vector<ContactFigures> list(finished_.begin(), finished_.end());
    list.insert(list.end(), down_.begin(), down_.end());
    return list;
}
