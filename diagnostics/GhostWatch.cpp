/*
 * Runs a hands-off countdown in which every contact that arrives is a ghost. Start records the
 * start time and the ids already down, which are followed but ignored. Feed turns each later
 * arriving contact into a counted ghost and, for the first kMaxEvents, an event with its place and
 * arrival time. Release, Interrupt and Finish fill in how long each ghost stayed down. Advance and
 * EndEarly close the watch, and the report functions read only a finished watch.
 */
#include "diagnostics/GhostWatch.h"

#include <algorithm>

#include "diagnostics/CheckStrings.h"
#include "diagnostics/ContactList.h"
#include "diagnostics/TextPattern.h"

// A zero or negative duration becomes 1 µs, so durationUs_ stays positive. The clamps below rely
// on that, because std::clamp needs its low bound of 0 to be no higher than its high bound.
GhostWatch::GhostWatch(int64_t durationUs) : durationUs_(durationUs > 0 ? durationUs : 1) {}

void GhostWatch::Start(int64_t nowUs, const std::vector<uint32_t>& idsDown) {
    phase_ = Phase::Watching;
    startUs_ = nowUs;
    watchedUs_ = 0;
    endedEarly_ = false;
    marksShown_ = false;
    ghostCount_ = 0;
    events_.clear();
    down_.clear();
    for (uint32_t id : idsDown) {
        // Duplicate ids are dropped and at most kMaxDown are kept. Ignored contacts carry
        // kMaxEvents as their event index, so nothing is ever written for them.
        if (!FindContact(down_, id) && down_.size() < kMaxDown) {
            down_.push_back({id, true, kMaxEvents, 0});
        }
    }
}

void GhostWatch::Release(size_t index, int64_t atUs) {
    const Contact& contact = down_[index];
    // Ignored contacts, and ghosts whose event was not kept (index kMaxEvents), have no event to
    // update.
    if (!contact.ignored && contact.event < events_.size()) {
        events_[contact.event].lastedUs = atUs - contact.downUs;
    }
    down_.erase(down_.begin() + static_cast<std::ptrdiff_t>(index));
}

void GhostWatch::Finish(int64_t endUs, bool early) {
    phase_ = Phase::Finished;
    endedEarly_ = early;
    marksShown_ = true;
    // For example, a start of 5 000 000 and an end of 40 000 000 with a duration of 30 000 000
    // gives 30 000 000. An end before the start gives 0.
    watchedUs_ = std::clamp<int64_t>(endUs - startUs_, 0, durationUs_);
    for (const Contact& contact : down_) {
        if (!contact.ignored && contact.event < events_.size()) {
            GhostEvent& event = events_[contact.event];
            event.stillDown = true;
            event.lastedUs = watchedUs_ - contact.downUs;
        }
    }
    down_.clear();
}

void GhostWatch::Advance(int64_t nowUs) {
    // Finishes at exactly start plus duration rather than at nowUs, so a late sample or tick still
    // reports the full duration and does not count as ended early.
    if (phase_ == Phase::Watching && nowUs - startUs_ >= durationUs_) {
        Finish(startUs_ + durationUs_, false);
    }
}

void GhostWatch::EndEarly(int64_t nowUs) {
    // Advance runs first, so ending after the time is already up counts as a full watch, not an
    // early one.
    Advance(nowUs);
    if (phase_ == Phase::Watching) {
        Finish(nowUs, true);
    }
}

void GhostWatch::Feed(const TouchSample& sample) {
    if (!SampleUsable(sample)) {
        return;
    }
    Advance(sample.timeUs);
    if (phase_ == Phase::Finished) {
        // After the end, a new touch-down hides the marks left on screen.
        if (sample.flags & TouchFlag::Down) {
            marksShown_ = false;
        }
        return;
    }
    if (phase_ != Phase::Watching) {
        return;
    }
    // Clamped so that a sample timed before the start counts as arriving at 0.
    const int64_t at = std::max<int64_t>(0, sample.timeUs - startUs_);
    const Contact* contact = FindContact(down_, sample.id);
    if (sample.flags & TouchFlag::Up) {
        // An up for an ignored contact frees its id, so a later contact with that id is a ghost.
        // An up for an unknown id is dropped.
        if (contact) {
            Release(static_cast<size_t>(contact - down_.data()), at);
        }
        return;
    }
    // A move or other non-down report of a followed contact only adds the palm flag, and only to a
    // kept ghost event.
    if (contact && !(sample.flags & TouchFlag::Down)) {
        if ((sample.flags & TouchFlag::Palm) && !contact->ignored &&
            contact->event < events_.size()) {
            events_[contact->event].palm = true;
        }
        return;
    }
    if (contact) {
        // A touch-down for an id still held: the held contact's lift was lost.
        Release(static_cast<size_t>(contact - down_.data()), at);
    } else if (down_.size() == kMaxDown) {
        // Contacts are appended in arrival order, so index 0 is the one down longest. It gives way
        // but stays counted.
        Release(0, at);
    }
    // A contact not seen before arrives, with or without its down report: a lost down must
    // not hide a ghost.
    ++ghostCount_;
    // kMaxEvents marks a ghost that is counted but has no event kept.
    size_t index = kMaxEvents;
    if (events_.size() < kMaxEvents) {
        index = events_.size();
        events_.push_back({sample.id, at, sample.clientX, sample.clientY, 0, false,
                           (sample.flags & TouchFlag::Palm) != 0});
    }
    down_.push_back({sample.id, false, index, at});
}

void GhostWatch::Interrupt(int64_t nowUs) {
    Advance(nowUs);
    if (phase_ != Phase::Watching) {
        return;
    }
    // Each contact down now gets its duration but not stillDown. Clearing down_ also forgets the
    // ignored contacts, so their ids count as ghosts afterwards.
    const int64_t at = std::clamp<int64_t>(nowUs - startUs_, 0, durationUs_);
    for (const Contact& contact : down_) {
        if (!contact.ignored && contact.event < events_.size()) {
            events_[contact.event].lastedUs = at - contact.downUs;
        }
    }
    down_.clear();
}

int GhostWatch::SecondsLeft(int64_t nowUs) const {
    if (phase_ != Phase::Watching) {
        return 0;
    }
    const int64_t left = std::clamp<int64_t>(startUs_ + durationUs_ - nowUs, 0, durationUs_);
    // Rounds up: 29 000 001 µs left gives (29 000 001 + 999 999) / 1 000 000 = 30, and 0 left
    // gives 0.
    return static_cast<int>((left + 999'999) / 1'000'000);
}

CheckSection::Verdict GhostWatch::Verdict() const {
    if (phase_ != Phase::Finished) {
        return CheckSection::Verdict::NotTested;
    }
    if (ghostCount_ > 0) {
        return CheckSection::Verdict::Fail;
    }
    return endedEarly_ ? CheckSection::Verdict::NotTested : CheckSection::Verdict::Pass;
}

std::u16string GhostEventLine(size_t number, const GhostEvent& event, CheckLookup lookup) {
    using namespace CheckText;
    std::u16string id = FormatInteger(event.id);
    if (event.palm) {
        id += u" (" + std::u16string(CheckTextOf(lookup, PalmFlag)) + u")";
    }
    // arrivedUs is shown in seconds with two decimals, and lastedUs in whole milliseconds.
    return FormatPattern(CheckTextOf(lookup, event.stillDown ? StillDown : GhostLine),
                         {FormatInteger(static_cast<long long>(number)),
                          FormatSeconds(event.arrivedUs, 2), id,
                          FormatFixed(event.x, 0) + u", " + FormatFixed(event.y, 0),
                          FormatInteger(event.lastedUs / 1000)});
}

std::vector<std::u16string> GhostResultLines(const GhostWatch& watch, CheckLookup lookup) {
    using namespace CheckText;
    std::vector<std::u16string> lines;
    // A full watch reads "30 s"; one ended early gives its tenths.
    const std::u16string watched = FormatSeconds(watch.WatchedUs(), watch.EndedEarly() ? 1 : 0);
    if (watch.GhostCount() == 0) {
        lines.push_back(FormatPattern(CheckTextOf(lookup, NoGhosts), {watched}));
    } else {
        lines.push_back(
            FormatPattern(CheckTextOf(lookup, GhostsSeen),
                          {FormatInteger(static_cast<long long>(watch.GhostCount())), watched}));
    }
    if (watch.EndedEarly()) {
        // Gives the watched time again in tenths of a second, beside the result line.
        lines.push_back(
            FormatPattern(CheckTextOf(lookup, EndedEarly), {FormatSeconds(watch.WatchedUs(), 1)}));
    }
    return lines;
}

CheckSection GhostReport(const GhostWatch& watch, CheckLookup lookup) {
    CheckSection section;
    section.title = CheckTextOf(lookup, CheckText::WatchTitle);
    section.verdict = watch.Verdict();
    // A watch that is not finished gets only its title and the NotTested verdict.
    if (watch.State() != GhostWatch::Phase::Finished) {
        return section;
    }
    section.lines = GhostResultLines(watch, lookup);
    for (size_t i = 0; i < watch.Events().size(); ++i) {
        section.lines.push_back(GhostEventLine(i + 1, watch.Events()[i], lookup));
    }
    return section;
}
