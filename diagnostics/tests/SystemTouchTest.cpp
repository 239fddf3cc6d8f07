// What Windows does around the window, as the figures take it: its gesture setting, palm
// contacts and contacts cut off by a lost input.
#include "diagnostics/InterruptedContacts.h"
#include "diagnostics/Readout.h"
#include "diagnostics/SessionReport.h"
#include "diagnostics/SystemTouchSettings.h"
#include "diagnostics/TouchStatistics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/tests/DiagnosticsTestSupport.h"

namespace {

using diagtest::LineTexts;
using diagtest::Narrow;
using diagtest::Sample;
constexpr uint32_t kDown = TouchFlag::Down | TouchFlag::InRange;
constexpr uint32_t kMove = TouchFlag::Move | TouchFlag::InRange;
constexpr uint32_t kUp = TouchFlag::Up;
// Added to a down or a move to mark that contact as a palm.
constexpr uint32_t kPalm = TouchFlag::Palm;

// 1 is the only stored value that counts as gestures on.
SystemTouchSettings GesturesOn() {
    SystemTouchSettings settings;
    settings.touchGestures = 1;
    return settings;
}

// 0.1 mm per pixel.
TouchStatistics MakeStatistics() {
    TouchStatistics s;
    s.SetScale(ScaleFromDpi(254, 254));
    s.SetScreenSize(1920, 1080);
    return s;
}

TEST(SystemTouchSettings, PeakBelowFiveIsNotTestedOnlyWhileWindowsTakesTheFingers) {
    const struct {
        const char* name;
        std::optional<uint32_t> gestures;
        bool onWithoutValue; // Windows 11
        int64_t peak;
        Verdict verdict;
        bool warnsAtThree;
    } cases[] = {
        {"no setting: the bar holds", std::nullopt, false, 3, Verdict::Fail, false},
        {"gestures off", 0, false, 4, Verdict::Fail, false},
        {"gestures on, three fingers", 1, false, 3, Verdict::NotTested, true},
        {"gestures on, four fingers", 1, false, 4, Verdict::NotTested, true},
        {"gestures on, five fingers still pass", 1, false, 5, Verdict::Pass, true},
        {"gestures on, no touch", 1, false, 0, Verdict::NotTested, true},
        {"only 1 means on", 2, false, 3, Verdict::Fail, false},
        {"Windows 11 without the value: on by default", std::nullopt, true, 4, Verdict::NotTested,
         true},
        {"Windows 11 turned off", 0, true, 4, Verdict::Fail, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SystemTouchSettings settings;
        settings.touchGestures = c.gestures;
        settings.gesturesOnWithoutValue = c.onWithoutValue;
        // With gestures on, any peak under 5, 0 included, is NOT TESTED, and 5 still passes. When
        // the setting is off, absent, or any value other than 1, the bar holds.
        EXPECT_EQ(JudgePeakContacts(c.peak, settings), c.verdict);
        // The warning is due at three contacts only while gestures count as on, and never at two.
        EXPECT_EQ(GestureWarningDue(3, settings), c.warnsAtThree);
        EXPECT_FALSE(GestureWarningDue(2, settings));
    }
}

TEST(SystemTouchSettings, TheReportLineNamesAllThreeWithTheirValues) {
    SystemTouchSettings settings;
    settings.touchGestures = 1;
    settings.allowEdgeSwipe = 0;
    // Unset settings print "-", and the legend after them says so.
    EXPECT_EQ(Narrow(SystemTouchSettingsText(diagtest::English(), settings)),
              "Windows touch settings: TouchGestureSetting 1, AllowEdgeSwipe 0, "
              "SPI_GETCONTACTVISUALIZATION - (1 on, 0 off, - not set)");
}

TEST(TouchStatistics, PalmsAreCountedApartAndNeverAsFingers) {
    TouchStatistics s = MakeStatistics();
    s.Add(Sample(0, 1, 500, 500, kDown));
    s.Add(Sample(0, 2, 560, 500, kDown));
    // Flagged from its first input, right between the two fingers.
    s.Add(Sample(0, 3, 530, 500, kDown | kPalm));
    // The palm is down, so the active count is 3, but the peak and fingers-down leave it out.
    EXPECT_EQ(s.ActiveCount(), 3);
    EXPECT_EQ(s.FingersDown(), 2);
    EXPECT_EQ(s.PeakContacts(), 2);
    EXPECT_EQ(s.PalmCount(), 1);
    ASSERT_TRUE(s.ClosestNow() && s.ClosestSeen());
    // The palm at 530 would be 3 mm from each finger; only the 60 px between fingers 1 and 2
    // counts.
    EXPECT_NEAR(s.ClosestNow()->mm, 6.0, 1e-9);
    EXPECT_NEAR(s.ClosestSeen()->mm, 6.0, 1e-9);

    // Flagged only after it counted: it takes back its share of the peak and of the pair.
    s.Add(Sample(8000, 4, 520, 500, kDown));
    EXPECT_EQ(s.PeakContacts(), 3);
    EXPECT_NEAR(s.ClosestSeen()->mm, 2.0, 1e-9);
    // A palm flag arriving late withdraws the contact: the peak falls back to 2, and the closest
    // seen holds no pair until a later input measures again.
    s.Add(Sample(16000, 4, 520, 500, kMove | kPalm));
    EXPECT_EQ(s.FingersDown(), 2);
    EXPECT_EQ(s.PeakContacts(), 2);
    EXPECT_EQ(s.PalmCount(), 2);
    EXPECT_FALSE(s.ClosestSeen());
    EXPECT_NEAR(s.ClosestNow()->mm, 6.0, 1e-9);
    // A palm stays one when its later inputs no longer say so.
    s.Add(Sample(24000, 4, 520, 500, kMove));
    // Contact 4's unflagged move keeps it a palm, and contact 1's move measures fingers 1 and 2
    // again at 6 mm.
    s.Add(Sample(24000, 1, 500, 500, kMove));
    EXPECT_EQ(s.FingersDown(), 2);
    EXPECT_NEAR(s.ClosestSeen()->mm, 6.0, 1e-9);
    s.Add(Sample(32000, 4, 520, 500, kUp));
    ASSERT_EQ(s.Finished().size(), 1u);
    EXPECT_TRUE(s.Finished().back().palm);
    EXPECT_EQ(s.PalmCount(), 2);

    // Fingers that come later raise the peak again, the palms still left out.
    s.Add(Sample(40000, 5, 900, 500, kDown));
    s.Add(Sample(40000, 6, 1000, 500, kDown));
    EXPECT_EQ(s.PeakContacts(), 4);
}

TEST(TouchStatistics, ALostInputEndsTheContactsDownAsInterruptedNeverStuck) {
    TouchStatistics s = MakeStatistics();
    for (int i = 0; i < 10; ++i) {
        s.Add(Sample(i * 8000LL, 3, 400 + i, 300, i ? kMove : kDown));
        s.Add(Sample(i * 8000LL, 4, 800, 300 + i, i ? kMove : kDown));
    }
    // Every contact down ends as Interrupted. The peak of 2 is kept.
    s.Interrupt();
    EXPECT_EQ(s.ActiveCount(), 0);
    EXPECT_EQ(s.PeakContacts(), 2);
    ASSERT_EQ(s.Finished().size(), 2u);
    // In order of arrival, as their lifts would have come.
    EXPECT_EQ(s.Finished()[0].id, 3u);
    EXPECT_EQ(s.Finished()[1].id, 4u);
    for (const ContactFigures& c : s.Finished()) {
        EXPECT_EQ(c.end, ContactEnd::Interrupted);
        EXPECT_EQ(c.reports, 10);
    }
    // Sixty seconds is far past the stuck threshold, but nothing is left active to be stuck.
    s.Tick(60'000'000);
    EXPECT_EQ(s.StuckCount(), 0);
    EXPECT_EQ(JudgeStuck(s.StuckCount()), Verdict::Pass);
    // Nothing down: nothing to end.
    s.Interrupt();
    EXPECT_EQ(s.Finished().size(), 2u);
}

TEST(InterruptedContacts, WhatComesOfAnEndedContactIsNotANewOne) {
    InterruptedContacts cut;
    // Ids 3, 4 and 5 are cut while held, so their later inputs count as leftovers.
    cut.Interrupt({3, 4, 5});
    const struct {
        const char* name;
        uint32_t id;
        uint32_t flags;
        bool remnant;
    } steps[] = {
        {"a move of an ended contact", 3, kMove, true},
        {"and another", 3, kMove, true},
        {"its lift is the last of it", 3, kUp, true},
        {"after the lift the id is free", 3, kMove, false},
        {"a down is a new contact under the same id", 4, kDown, false},
        {"which is then an ordinary contact", 4, kMove, false},
        {"a palm-flagged move is a remnant all the same", 5, kMove | kPalm, true},
        {"an id never ended", 9, kMove, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // The steps run in order because each call can change the state: after id 3's lift, its
        // next move is no remnant, and a down frees id 4.
        EXPECT_EQ(cut.IsRemnant(Sample(0, step.id, 0, 0, step.flags)), step.remnant);
    }
    // Id 5 never lifted, so it is still held.
    EXPECT_TRUE(cut.Holds(5));

    // Bounded: the oldest ids go first.
    InterruptedContacts many;
    std::vector<uint32_t> ids;
    // kCapacity + 10 ids overflow the store by ten, so ids 1 to 10 are dropped.
    for (uint32_t id = 1; id <= InterruptedContacts::kCapacity + 10; ++id) {
        ids.push_back(id);
    }
    many.Interrupt(ids);
    EXPECT_FALSE(many.Holds(10));
    EXPECT_TRUE(many.Holds(11));
    EXPECT_TRUE(many.Holds(InterruptedContacts::kCapacity + 10));
}

TEST(Readout, WarnsOnceThreeContactsAreDownWhileWindowsTakesTheFingers) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        TouchStatistics s = MakeStatistics();
        ReadoutContext context;
        context.width = 1920;
        context.height = 1080;
        context.maxTouches = 10;
        context.system = on ? GesturesOn() : SystemTouchSettings{};
        s.Add(Sample(0, 1, 300, 500, kDown));
        // The palm is left out of the count, giving "Contacts: 1   peak 1".
        s.Add(Sample(0, 2, 600, 500, kDown | kPalm));
        const Readout two = BuildReadout(s, context, diagtest::English());
        // With gestures on, the peak loses its bar and is not marked red.
        EXPECT_EQ(LineTexts(two.header)[0],
                  on ? "Contacts: 1   peak 1   digitizer maximum 10   "
                       "beyond ten slots 0   palm contacts 1"
                     : "Contacts: 1   peak 1 (bar >= 5)   digitizer "
                       "maximum 10   beyond ten slots 0   palm contacts 1");
        // Below the bar: red unless Windows took the fingers.
        EXPECT_EQ(two.header[0].AnyBad(), !on);
        EXPECT_EQ(LineTexts(two.header)[1], "Millimetres from the monitor's raw DPI, 254 x 254");

        // Two fingers and the palm make three contacts down, enough for the warning.
        s.Add(Sample(0, 3, 900, 500, kDown));
        const Readout three = BuildReadout(s, context, diagtest::English());
        const std::vector<std::string> header = LineTexts(three.header);
        if (on) {
            // The warning becomes the second header line and is itself marked bad.
            ASSERT_GE(header.size(), 2u);
            EXPECT_EQ(header[1], "Windows takes 3- and 4-finger touches: turn off its touch "
                                 "gestures in Settings");
            EXPECT_TRUE(three.header[1].AnyBad());
        } else {
            for (const std::string& line : header) {
                EXPECT_EQ(line.find("Windows takes"), std::string::npos) << line;
            }
        }
    }
}

TEST(SessionReport, GestureSettingPalmsAndInterruptedContacts) {
    TouchStatistics s = MakeStatistics();
    // Contacts 1 to 3 are fingers and 4 is a palm. Contacts 4 and 3 lift, then Interrupt ends 1
    // and 2, so the contact lines follow that order of ending.
    s.Add(Sample(0, 1, 300, 500, kDown));
    s.Add(Sample(0, 2, 600, 500, kDown));
    s.Add(Sample(0, 3, 900, 500, kDown));
    s.Add(Sample(0, 4, 1200, 500, kDown | kPalm));
    s.Add(Sample(8000, 4, 1200, 500, kUp));
    s.Add(Sample(8000, 3, 900, 500, kUp));
    s.Interrupt();
    SystemFacts facts;
    facts.touchSettings = GesturesOn();
    facts.touchSettings.contactVisualization = 1;
    facts.maxTouches = 10;
    const std::string report =
        Narrow(BuildSessionReport(u"now", facts, s, {}, diagtest::English()));
    // The leading CRLF makes each search match at the start of a line.
    for (const char* line : {
             "\r\n  Windows touch settings: TouchGestureSetting 1, AllowEdgeSwipe -, "
             "SPI_GETCONTACTVISUALIZATION 1 (1 on, 0 off, - not set)\r\n"
             "  Windows takes 3- and 4-finger touches: turn off its touch gestures in Settings\r\n",
             "\r\n  peak 3 (bar >= 5) NOT TESTED\r\n",
             "\r\n  palm contacts 1\r\n",
             "\r\n  #4 at 1200, 500 px (120.0, 50.0 mm) palm\r\n",
             "\r\n  #3 at 900, 500 px (90.0, 50.0 mm)\r\n",
             "\r\n  #1 at 300, 500 px (30.0, 50.0 mm); interrupted\r\n",
             "\r\n  #2 at 600, 500 px (60.0, 50.0 mm); interrupted\r\n",
             "\r\n  stuck contacts 0 (bar 0) PASS\r\n",
         }) {
        SCOPED_TRACE(line);
        EXPECT_NE(report.find(line), std::string::npos) << report;
    }
    // The statistics are unchanged; with gestures off, peak 3 falls under the bar of 5 and fails,
    // and the warning goes.
    facts.touchSettings.touchGestures = 0;
    const std::string off = Narrow(BuildSessionReport(u"now", facts, s, {}, diagtest::English()));
    EXPECT_NE(off.find("\r\n  peak 3 (bar >= 5) FAIL\r\n"), std::string::npos);
    EXPECT_EQ(off.find("Windows takes"), std::string::npos);
}

} // namespace
