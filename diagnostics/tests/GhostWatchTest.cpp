/*
 * Tests GhostWatch, which after Start watches touch inputs for a countdown (30 s unless the
 * constructor is given another span) and records each contact coming down during it as a ghost,
 * while contacts already down at the start are ignored until they lift. A test calls Start, then
 * Feed for each input, then ends the watch with Advance past the countdown or with EndEarly.
 * Interrupt ends what is down without ending the watch. The results are read from State, Verdict,
 * GhostCount, Events and GhostReport. Times are microseconds on the session's clock, and the
 * report prints the start-relative ones in seconds and durations in milliseconds.
 */
#include "diagnostics/GhostWatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/tests/CheckTestTexts.h"

namespace {

// Not zero, so a mix-up between absolute and start-relative times shows up in the expected
// arrivals.
constexpr int64_t kStart = 50'000'000; // the session's clock when the watch starts
constexpr int64_t kSecond = 1'000'000;

// Sample at afterStartUs past kStart; the default position (100, 200) is what the report lines
// below print.
TouchSample Input(int64_t afterStartUs, uint32_t id, uint32_t flags, double x = 100,
                  double y = 200) {
    TouchSample s;
    s.timeUs = kStart + afterStartUs;
    s.id = id;
    s.flags = flags;
    s.clientX = x;
    s.clientY = y;
    return s;
}

// An up carries no InRange, as a lifted finger does.
constexpr uint32_t kDown = TouchFlag::Down | TouchFlag::InRange;
constexpr uint32_t kMove = TouchFlag::Move | TouchFlag::InRange;
constexpr uint32_t kUp = TouchFlag::Up;

// arrivedUs is relative to kStart. lastedUs of a ghost still down runs to the watch's end: a move
// at 10 s still down at the 30 s end lasted 20 s.
struct ExpectedGhost {
    uint32_t id;
    int64_t arrivedUs;
    int64_t lastedUs;
    bool stillDown;
};

struct Scenario {
    const char* name;
    std::vector<uint32_t> downAtStart;
    std::vector<TouchSample> inputs;
    int64_t earlyEndUs; // 0: the countdown runs out
    std::vector<ExpectedGhost> ghosts;
    CheckSection::Verdict verdict;
};

// A repeated down for a held id ends the first ghost there: down at 2 s, again at 5 s, up at 6 s
// gives ghosts of 3 s and 1 s.
TEST(GhostWatch, ScriptedRunsFindExactlyTheirGhosts) {
    const Scenario scenarios[] = {
        {"quiet", {}, {}, 0, {}, CheckSection::Verdict::Pass},
        {"contacts down before the start are ignored while they stay and as they lift",
         {5, 6},
         {Input(kSecond, 5, kMove), Input(2 * kSecond, 6, kMove), Input(3 * kSecond, 5, kUp),
          Input(4 * kSecond, 6, kUp)},
         0,
         {},
         CheckSection::Verdict::Pass},
        {"after its lift, the id of a contact down before counts again",
         {5},
         {Input(kSecond, 5, kUp), Input(8 * kSecond, 5, kDown), Input(9 * kSecond, 5, kUp)},
         0,
         {{5, 8 * kSecond, kSecond, false}},
         CheckSection::Verdict::Fail},
        {"a ghost that lifts and returns is two events",
         {},
         {Input(2 * kSecond, 7, kDown), Input(2'300'000, 7, kMove), Input(2'500'000, 7, kUp),
          Input(4 * kSecond, 7, kDown), Input(4'100'000, 7, kUp)},
         0,
         {{7, 2 * kSecond, 500'000, false}, {7, 4 * kSecond, 100'000, false}},
         CheckSection::Verdict::Fail},
        {"a ghost whose down was lost still counts; one still down lasts to the end",
         {},
         {Input(10 * kSecond, 9, kMove), Input(29 * kSecond, 11, kDown)},
         0,
         {{9, 10 * kSecond, 20 * kSecond, true}, {11, 29 * kSecond, kSecond, true}},
         CheckSection::Verdict::Fail},
        {"a touch-down for an id still held is a ghost of its own: the lift was lost",
         {},
         {Input(2 * kSecond, 7, kDown), Input(5 * kSecond, 7, kDown), Input(6 * kSecond, 7, kUp)},
         0,
         {{7, 2 * kSecond, 3 * kSecond, false}, {7, 5 * kSecond, kSecond, false}},
         CheckSection::Verdict::Fail},
        {"a touch-down for the id of a contact down before the start is a ghost",
         {5},
         {Input(kSecond, 5, kMove), Input(3 * kSecond, 5, kDown), Input(4 * kSecond, 5, kUp)},
         0,
         {{5, 3 * kSecond, kSecond, false}},
         CheckSection::Verdict::Fail},
        {"inputs after the countdown are no ghosts",
         {},
         {Input(30 * kSecond, 3, kDown), Input(31 * kSecond, 3, kUp)},
         0,
         {},
         CheckSection::Verdict::Pass},
        {"ended early without ghosts has no verdict",
         {},
         {},
         12 * kSecond,
         {},
         CheckSection::Verdict::NotTested},
        {"ended early with a ghost fails",
         {},
         {Input(3 * kSecond, 4, kDown)},
         12 * kSecond,
         {{4, 3 * kSecond, 9 * kSecond, true}},
         CheckSection::Verdict::Fail},
    };
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        GhostWatch watch;
        watch.Start(kStart, s.downAtStart);
        EXPECT_EQ(watch.State(), GhostWatch::Phase::Watching);
        for (const TouchSample& input : s.inputs) {
            watch.Feed(input);
        }
        if (s.earlyEndUs > 0) {
            watch.EndEarly(kStart + s.earlyEndUs);
        } else {
            // 40 s is past the 30 s countdown, yet WatchedUs must read exactly 30 s, so the watch
            // stops at its own end, not at the later time.
            watch.Advance(kStart + 40 * kSecond);
        }
        EXPECT_EQ(watch.State(), GhostWatch::Phase::Finished);
        EXPECT_EQ(watch.EndedEarly(), s.earlyEndUs > 0);
        EXPECT_EQ(watch.WatchedUs(), s.earlyEndUs > 0 ? s.earlyEndUs : 30 * kSecond);
        EXPECT_EQ(watch.Verdict(), s.verdict);
        EXPECT_EQ(watch.GhostCount(), s.ghosts.size());
        ASSERT_EQ(watch.Events().size(), s.ghosts.size());
        for (size_t i = 0; i < s.ghosts.size(); ++i) {
            SCOPED_TRACE("ghost " + std::to_string(i));
            EXPECT_EQ(watch.Events()[i].id, s.ghosts[i].id);
            EXPECT_EQ(watch.Events()[i].arrivedUs, s.ghosts[i].arrivedUs);
            EXPECT_EQ(watch.Events()[i].lastedUs, s.ghosts[i].lastedUs);
            EXPECT_EQ(watch.Events()[i].stillDown, s.ghosts[i].stillDown);
        }
    }
}

// Rounded up, 1 µs after the start still shows 30 and 1 µs before the end shows 1. Only reaching
// 30 s exactly finishes the watch and shows 0.
TEST(GhostWatch, CountdownShowsWholeSecondsRoundedUpAndEndsOnTime) {
    GhostWatch watch;
    watch.Start(kStart, {});
    struct Case {
        int64_t at;
        int secondsLeft;
    } cases[] = {{0, 30}, {1, 30}, {kSecond, 29}, {29 * kSecond + 1, 1}, {30 * kSecond - 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at));
        watch.Advance(kStart + c.at);
        EXPECT_EQ(watch.SecondsLeft(kStart + c.at), c.secondsLeft);
        EXPECT_EQ(watch.State(), GhostWatch::Phase::Watching);
    }
    watch.Advance(kStart + 30 * kSecond);
    EXPECT_EQ(watch.State(), GhostWatch::Phase::Finished);
    EXPECT_EQ(watch.SecondsLeft(kStart + 30 * kSecond), 0);
    EXPECT_FALSE(watch.EndedEarly());
}

// A Feed past the 2 s span finishes the watch without any Advance. The marks of the ghost then
// stay until a new touch-down comes, while the count stays for the report.
TEST(GhostWatch, ShortDurationHookAndMarksKeptUntilTheNextTouch) {
    GhostWatch watch(2 * kSecond);
    watch.Start(kStart, {});
    watch.Feed(Input(kSecond, 8, kDown, 640, 360));
    EXPECT_TRUE(watch.MarksShown());
    // A move of the ghost after the end neither ends the marks nor counts.
    watch.Feed(Input(3 * kSecond, 8, kMove));
    EXPECT_EQ(watch.State(), GhostWatch::Phase::Finished);
    EXPECT_EQ(watch.WatchedUs(), 2 * kSecond);
    EXPECT_TRUE(watch.MarksShown());
    EXPECT_EQ(watch.GhostCount(), 1u);
    watch.Feed(Input(4 * kSecond, 12, kDown));
    EXPECT_FALSE(watch.MarksShown());
    EXPECT_EQ(watch.GhostCount(), 1u); // the result stays for the report

    // A new watch forgets the last one.
    watch.Start(kStart + 10 * kSecond, {12});
    EXPECT_EQ(watch.GhostCount(), 0u);
    EXPECT_TRUE(watch.Events().empty());
    EXPECT_TRUE(watch.MarksShown());
}

// The ghosts go in 1000 µs apart, each lifted after 500 µs, so all of them fall inside the
// countdown. GhostCount keeps counting past kMaxEvents while Events stops growing.
TEST(GhostWatch, EveryGhostIsCountedButOnlyTheFirstAreKept) {
    GhostWatch watch;
    watch.Start(kStart, {});
    const size_t total = GhostWatch::kMaxEvents + 5;
    for (size_t i = 0; i < total; ++i) {
        watch.Feed(Input(static_cast<int64_t>(i) * 1000, 7, kDown));
        watch.Feed(Input(static_cast<int64_t>(i) * 1000 + 500, 7, kUp));
    }
    EXPECT_EQ(watch.GhostCount(), total);
    EXPECT_EQ(watch.Events().size(), GhostWatch::kMaxEvents);
}

// Interrupt at 4 s ends 7, 8 and 9 as lifted there (3000, 2000 and 1000 ms) but keeps watching. A
// palm flag on a later move still marks ghost 8 as a palm.
TEST(GhostWatch, PalmsAreGhostsTooAndALostInputEndsWhatIsDown) {
    GhostWatch watch;
    watch.Start(kStart, {5});
    watch.Feed(Input(kSecond, 7, kDown | TouchFlag::Palm));
    watch.Feed(Input(2 * kSecond, 8, kDown));
    watch.Feed(Input(2'500'000, 8, kMove | TouchFlag::Palm));
    watch.Feed(Input(3 * kSecond, 9, kDown));
    watch.Interrupt(kStart + 4 * kSecond);
    EXPECT_EQ(watch.State(), GhostWatch::Phase::Watching);
    // Contact 5, down since before the start and ignored, is no longer down: its id coming down
    // again is a ghost like any other.
    watch.Feed(Input(5 * kSecond, 5, kDown));
    watch.Advance(kStart + 30 * kSecond);
    EXPECT_EQ(watch.GhostCount(), 4u);
    EXPECT_EQ(watch.Verdict(), CheckSection::Verdict::Fail);
    const std::vector<std::string> expected = {
        "4 ghosts in 30 s",
        "#1 1.00 s id 7 (palm) at 100, 200 lasted 3000",
        "#2 2.00 s id 8 (palm) at 100, 200 lasted 2000",
        "#3 3.00 s id 9 at 100, 200 lasted 1000",
        "#4 5.00 s id 5 at 100, 200 down 25000",
    };
    const CheckSection report = GhostReport(watch, CheckTestText);
    ASSERT_EQ(report.lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(Narrow(report.lines[i]), expected[i]);
    }
    // After the end a lost input changes nothing.
    watch.Interrupt(kStart + 31 * kSecond);
    EXPECT_TRUE(watch.Events().back().stillDown);
}

// Ghosts that never lift are all counted, but the watch follows a bounded number of them: a
// faulty screen can report new ids without end.
TEST(GhostWatch, UnliftedGhostsAreCountedAndTheFollowedOnesBounded) {
    GhostWatch watch;
    watch.Start(kStart, {});
    constexpr uint32_t kIds = 100'000;
    for (uint32_t id = 1; id <= kIds; ++id) {
        watch.Feed(Input(id * 100, id, kDown));
        ASSERT_LE(watch.DownCount(), GhostWatch::kMaxDown);
    }
    // The newest are still followed: their lifts end them.
    watch.Feed(Input(kIds * 100 + 1, kIds, kUp));
    EXPECT_EQ(watch.DownCount(), GhostWatch::kMaxDown - 1);
    watch.Advance(kStart + 30 * kSecond);
    EXPECT_EQ(watch.GhostCount(), kIds);
    EXPECT_EQ(watch.Events().size(), GhostWatch::kMaxEvents);
    EXPECT_EQ(watch.Verdict(), CheckSection::Verdict::Fail);
}

// A watch that was never started has no lines and no verdict.
TEST(GhostWatch, ReportListsTheResultAndEachGhost) {
    GhostWatch watch;
    EXPECT_EQ(GhostReport(watch, CheckTestText).verdict, CheckSection::Verdict::NotTested);
    EXPECT_TRUE(GhostReport(watch, CheckTestText).lines.empty());

    watch.Start(kStart, {});
    // Positions are rounded in the report: 812.4 shows as 812 and 95.6 as 96.
    watch.Feed(Input(2'250'000, 7, kDown, 812.4, 95.6));
    watch.Feed(Input(2'750'000, 7, kUp));
    watch.Feed(Input(5 * kSecond, 9, kDown, 10, 20));
    // Ended at 6.5 s, so ghost 9, down since 5 s, shows down 1500 ms. The early end adds a line of
    // its own.
    watch.EndEarly(kStart + 6'500'000);
    const CheckSection report = GhostReport(watch, CheckTestText);
    EXPECT_EQ(Narrow(report.title), "WATCH");
    EXPECT_EQ(report.verdict, CheckSection::Verdict::Fail);
    const std::vector<std::string> expected = {
        "2 ghosts in 6.5 s",
        "early at 6.5 s",
        "#1 2.25 s id 7 at 812, 96 lasted 500",
        "#2 5.00 s id 9 at 10, 20 down 1500",
    };
    ASSERT_EQ(report.lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(Narrow(report.lines[i]), expected[i]);
    }

    // A full quiet watch passes with the single line "none in 30 s".
    GhostWatch quiet;
    quiet.Start(kStart, {});
    quiet.Advance(kStart + 30 * kSecond);
    const CheckSection pass = GhostReport(quiet, CheckTestText);
    EXPECT_EQ(pass.verdict, CheckSection::Verdict::Pass);
    ASSERT_EQ(pass.lines.size(), 1u);
    EXPECT_EQ(Narrow(pass.lines[0]), "none in 30 s");
}

} // namespace
