#include "diagnostics/InputLog.h"
#include "diagnostics/TouchStatistics.h"
#include "diagnostics/Verdicts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "diagnostics/tests/DiagnosticsTestSupport.h"

namespace {

using diagtest::Sample;
using F = uint32_t;
constexpr F kDown = TouchFlag::Down | TouchFlag::InRange;
constexpr F kMove = TouchFlag::Move | TouchFlag::InRange;
constexpr F kUp = TouchFlag::Up;

// 0.1 mm per pixel on a 1920 x 1080 screen: 192 x 108 mm.
TouchStatistics MakeStatistics() {
    TouchStatistics s;
    s.SetScale(ScaleFromSize(192, 108, 1920, 1080));
    s.SetScreenSize(1920, 1080);
    return s;
}

// A contact's path: position (px) of report i and its time (us).
struct Stream {
    uint32_t id = 7;
    int count = 0;
    std::function<int64_t(int)> time;
    std::function<std::pair<double, double>(int)> at;
    bool lift = true;
    int64_t resolutionUs = 0; // of the times
};

void Feed(TouchStatistics& s, const Stream& stream) {
    for (int i = 0; i < stream.count; ++i) {
        const auto [x, y] = stream.at(i);
        const bool last = i == stream.count - 1;
        const F flags = i == 0 ? kDown : (last && stream.lift ? kUp : kMove);
        TouchSample sample = Sample(stream.time(i), stream.id, x, y, flags);
        sample.timeResolutionUs = stream.resolutionUs;
        s.Add(sample);
    }
}

// One position for every report.
std::pair<double, double> Still(int) {
    return {500.0, 500.0};
}

const ContactFigures& Only(const TouchStatistics& s) {
    EXPECT_EQ(s.Finished().size(), 1u);
    return s.Finished().back();
}

TEST(TouchStatistics, RatesFromTheMeanAndTheLongestGap) {
    struct Case {
        const char* name;
        Stream stream;
        double mean;
        double worst;
        Verdict at60;
    } cases[] = {
        {"every 8 ms reads 125 Hz",
         {7, 50, [](int i) { return i * 8000LL; }, Still},
         125,
         125,
         Verdict::Pass},
        {"a 40 ms gap in a 120 Hz stream: worst 25 Hz",
         {7, 121,
          [](int i) { return i * 1000000LL / 120 + (i >= 60 ? 40000 - 1000000LL / 120 : 0); },
          Still},
         120.0 * 120 / (120 + 120 * (0.040 - 1.0 / 120)),
         25,
         Verdict::Fail},
        {"300 Hz is too fast on average",
         {7, 301, [](int i) { return i * 1000000LL / 300; }, Still},
         300,
         300,
         Verdict::Fail},
        {"30 Hz is too slow",
         {7, 31, [](int i) { return i * 1000000LL / 30; }, Still},
         30,
         30,
         Verdict::Fail},
        {"60 Hz timed in whole milliseconds passes within the millisecond's allowance",
         {7, 61, [](int i) { return (i * 1000LL / 60) * 1000; }, Still, true, 1000},
         60.0 * 1000 / 1001,
         1000.0 / 17,
         Verdict::Pass},
        // A 250 Hz tap stamped 0, 4, 8, 12, 15 ms: 4 gaps over 15 ms read 266.7 Hz without the
        // allowance, 250 Hz with it.
        {"a 250 Hz tap in whole milliseconds stays at 250 Hz",
         {7, 5, [](int i) { return (i < 4 ? i * 4 : 15) * 1000LL; }, Still, true, 1000},
         250,
         250,
         Verdict::Pass},
        {"two reports in one millisecond are one report",
         {7, 6, [](int i) { return (i < 2 ? 0 : (i - 1) * 4) * 1000LL; }, Still, true, 1000},
         4000.0 / 17,
         250,
         Verdict::Pass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TouchStatistics s = MakeStatistics();
        Feed(s, c.stream);
        const ContactFigures& f = Only(s);
        ASSERT_TRUE(f.MeanRateHz() && f.WorstRateHz());
        // Times are whole microseconds.
        EXPECT_NEAR(*f.MeanRateHz(), c.mean, c.mean * 2e-4);
        EXPECT_NEAR(*f.WorstRateHz(), c.worst, c.worst * 2e-4);
        EXPECT_EQ(JudgeRate(f, 60), c.at60);
    }
}

// A digitizer of each rate on a display of each rate, its times in whole milliseconds (1 ms
// allowance) and in microseconds. The floor is the refresh rate, at most 250 Hz; the ceiling
// 250 Hz. Whole milliseconds can't tell a gap from one up to a millisecond longer: within that
// allowance a digitizer gets the benefit of the doubt, so a 144 Hz digitizer (gaps of 6.9 ms,
// read 7) passes a 165 Hz display (6.1 ms and 1 ms) and 240 Hz (read 5 ms) passes the 250 Hz
// floor of a 300 Hz display (4 ms and 1 ms). In microseconds each verdict is exact.
TEST(TouchStatistics, RateVerdictForEveryDigitizerOnEveryDisplay) {
    const int rates[] = {60, 90, 120, 144, 165, 240, 300};
    // [digitizer][display], P pass, F fail.
    const char* const inMilliseconds[] = {
        "PFFFFFF", // 60 Hz digitizer
        "PPFFFFF", // 90
        "PPPFFFF", // 120
        "PPPPPFF", // 144
        "PPPPPFF", // 165
        "PPPPPPP", // 240
        "FFFFFFF", // 300: above the ceiling
    };
    const char* const inMicroseconds[] = {
        "PFFFFFF", "PPFFFFF", "PPPFFFF", "PPPPFFF", "PPPPPFF", "PPPPPPF", "FFFFFFF",
    };
    for (size_t d = 0; d < std::size(rates); ++d) {
        for (size_t r = 0; r < std::size(rates); ++r) {
            for (const bool milliseconds : {true, false}) {
                const int digitizer = rates[d];
                SCOPED_TRACE(std::to_string(digitizer) + " Hz on " + std::to_string(rates[r]) +
                             " Hz in " + (milliseconds ? "milliseconds" : "microseconds"));
                // Two seconds of reports from a clock that started 0.3 ms before a whole one.
                Stream stream{7, 2 * digitizer, nullptr, Still, true, milliseconds ? 1000 : 0};
                stream.time = [&](int i) {
                    const double us = 700 + i * 1e6 / digitizer;
                    return milliseconds ? static_cast<int64_t>(us / 1000) * 1000
                                        : static_cast<int64_t>(us);
                };
                TouchStatistics s = MakeStatistics();
                Feed(s, stream);
                const char expected = (milliseconds ? inMilliseconds : inMicroseconds)[d][r];
                EXPECT_EQ(JudgeRate(Only(s), rates[r]),
                          expected == 'P' ? Verdict::Pass : Verdict::Fail);
            }
        }
    }
}

TEST(TouchStatistics, TooFewReportsGiveNoRateVerdict) {
    TouchStatistics s = MakeStatistics();
    Feed(s, {7, 3, [](int i) { return i * 8000LL; }, [](int) { return std::pair{5.0, 5.0}; }});
    EXPECT_EQ(JudgeRate(Only(s), 60), Verdict::NotTested);
    TouchStatistics single = MakeStatistics();
    single.Add(Sample(0, 3, 10, 10, kDown));
    EXPECT_FALSE(single.Active().front().MeanRateHz());
    EXPECT_FALSE(single.Active().front().WorstRateHz());
}

// Fingers held still for 2.4 s at 125 Hz, with the first second settling.
TEST(TouchStatistics, JitterOfRestingDriftingLandingAndTremblingFingers) {
    constexpr double kPxPerMm = 10;
    const auto wobble = [](int i, double mm) { return (i % 2 ? mm : -mm) * kPxPerMm; };
    struct Case {
        const char* name;
        std::function<std::pair<double, double>(int)> at; // report i, every 8 ms
        std::optional<double> jitter;
        Verdict verdict;
        int count = 300;
    } cases[] = {
        {"still, wobbling +-0.2 mm",
         [&](int i) {
             return std::pair{500.0 + wobble(i, 0.2), 400.0};
         },
         0.2, Verdict::Pass},
        {"a wobble in both axes reads its largest distance from the trend",
         [](int i) {
             const double a = i * 0.7;
             return std::pair{500.0 + 3 * std::cos(a), 400.0 + 3 * std::sin(a)};
         },
         0.3, Verdict::Pass},
        {"creeping 1 mm/s without noise is moving, not resting",
         [](int i) {
             return std::pair{500.0 + i * 0.008 * kPxPerMm, 400.0};
         },
         std::nullopt, Verdict::NotTested},
        {"creeping 0.3 mm/s without noise has no jitter",
         [](int i) {
             return std::pair{500.0 + i * 0.0024 * kPxPerMm, 400.0};
         },
         0.0, Verdict::Pass},
        {"creeping 0.3 mm/s diagonally with +-0.2 mm of noise reads the noise",
         [&](int i) {
             return std::pair{500.0 + i * 0.0017 * kPxPerMm + wobble(i, 0.2),
                              400.0 + i * 0.0017 * kPxPerMm};
         },
         0.2, Verdict::Pass},
        {"a 1.2 mm landing shift settles: the rest after it reads its +-0.1 mm",
         [&](int i) {
             return std::pair{500.0 + (i >= 20 ? 12.0 : 0.0) + wobble(i, 0.1), 400.0};
         },
         0.1, Verdict::Pass},
        {"trembling 0.3 mm at 8 Hz",
         [](int i) {
             return std::pair{500.0 + 3 * std::sin(2 * 3.14159265358979 * 8 * i * 0.008), 400.0};
         },
         0.3, Verdict::Pass},
        {"trembling 0.8 mm at 8 Hz fails",
         [](int i) {
             return std::pair{500.0, 400.0 + 8 * std::sin(2 * 3.14159265358979 * 8 * i * 0.008)};
         },
         0.8, Verdict::Fail},
        {"a slide then a rest: the settling second does not count",
         [&](int i) {
             return i < 100 ? std::pair{100.0 + i * 5, 400.0}
                            : std::pair{600.0 + wobble(i, 0.15), 400.0};
         },
         0.15, Verdict::Pass, 400},
        {"a moving finger never rests",
         [](int i) {
             return std::pair{100.0 + i * 5, 400.0};
         },
         std::nullopt, Verdict::NotTested},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TouchStatistics s = MakeStatistics();
        const int count = c.count;
        Feed(s, {7, count, [](int i) { return i * 8000LL; }, c.at, false});
        ASSERT_EQ(s.WorstJitterMm().has_value(), c.jitter.has_value());
        EXPECT_EQ(JudgeJitter(s.WorstJitterMm()), c.verdict);
        if (c.jitter) {
            // The trend fitted to a second of reports is itself a little off, most for a tremor
            // of few periods: the jitter reads up to a tenth more.
            EXPECT_GE(*s.WorstJitterMm(), *c.jitter - 0.005);
            EXPECT_LE(*s.WorstJitterMm(), *c.jitter * 1.1 + 0.005);
        }
        // The lift keeps the rests' jitter with the contact.
        const auto [x, y] = c.at(count);
        s.Add(Sample(count * 8000LL, 7, x, y, kUp));
        ASSERT_EQ(Only(s).worstJitterMm.has_value(), c.jitter.has_value());
    }
}

TEST(TouchStatistics, JitterBeyondTheBarFailsAndARestEndedByAMoveIsKept) {
    TouchStatistics s = MakeStatistics();
    // 2.2 s resting with +-0.8 mm, then a slide away.
    Stream stream{7, 400, [](int i) { return i * 8000LL; },
                  [](int i) {
                      return i < 275 ? std::pair{500.0 + (i % 2 ? 8.0 : -8.0), 400.0}
                                     : std::pair{500.0 + (i - 274) * 10.0, 400.0};
                  }};
    Feed(s, stream);
    ASSERT_TRUE(s.WorstJitterMm());
    EXPECT_NEAR(*s.WorstJitterMm(), 0.8, 0.025);
    EXPECT_EQ(JudgeJitter(s.WorstJitterMm()), Verdict::Fail);
}

// Straightness of a stroke is information: no verdict, no session figure.
TEST(TouchStatistics, StraightnessOfStraightBowedAndFreehandStrokes) {
    struct Case {
        const char* name;
        int count;
        std::function<std::pair<double, double>(int)> at;
        std::optional<double> straightness;
        bool nearEdge;
    } cases[] = {
        {"a ruler-straight stroke", 1001,
         [](int i) {
             return std::pair{100.0 + i, 500.0};
         },
         0.0, false},
        {"one point 1.5 mm off", 1001,
         [](int i) {
             return std::pair{100.0 + i, 500.0 + (i == 500 ? 15.0 : 0.0)};
         },
         1.5, false},
        {"a slanted line with one point 0.8 mm off across it", 801,
         [](int i) {
             // 0.8 mm = 8 px along the normal of the 3:4 direction.
             const double off = i == 300 ? 8.0 : 0.0;
             return std::pair{100.0 + i * 0.8 - off * 0.6, 100.0 + i * 0.6 + off * 0.8};
         },
         0.8, false},
        {"one point 1.5 mm off far past the capacity: kept through the halving", 9001,
         [](int i) {
             return std::pair{100.0 + i * 0.15, 500.0 + (i == 4321 ? 15.0 : 0.0)};
         },
         1.5, false},
        {"near the top edge the points are counted apart", 1001,
         [](int i) {
             return std::pair{100.0 + i, 20.0 + (i == 500 ? 15.0 : 0.0)};
         },
         1.5, true},
        // A gentle arc: 80 mm long, 7.05 mm of sag; the best-fit line lies a third of the sag
        // below its top, two thirds from its ends.
        {"a bowed freehand arc", 401,
         [](int i) {
             const double a = -0.355 + 0.71 * i / 400;
             return std::pair{960 + 1130 * std::sin(a), 200 + 1130 * (1 - std::cos(a))};
         },
         4.7, false},
        {"a tap is not measured", 40,
         [](int i) {
             return std::pair{500.0 + i, 500.0};
         },
         std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TouchStatistics s = MakeStatistics();
        Feed(s, {7, c.count, [](int i) { return i * 4000LL; }, c.at});
        const ContactFigures& f = Only(s);
        ASSERT_EQ(f.stroke.has_value(), c.straightness.has_value());
        if (!c.straightness) {
            EXPECT_FALSE(s.LastStroke());
            continue;
        }
        EXPECT_NEAR(f.stroke->maxMm, *c.straightness, c.straightness < 2 ? 0.01 : 0.05);
        EXPECT_EQ(f.stroke->edgeMaxMm.has_value(), c.nearEdge);
        ASSERT_TRUE(s.LastStroke());
        EXPECT_EQ(s.LastStroke()->id, 7u);
    }
}

TEST(TouchStatistics, ContactsPeakBeyondTheTableAndStuck) {
    TouchStatistics s = MakeStatistics();
    for (uint32_t id = 1; id <= 12; ++id) {
        s.Add(Sample(id * 1000, id, 100.0 * id, 300, kDown));
    }
    EXPECT_EQ(s.ActiveCount(), 12);
    EXPECT_EQ(s.PeakContacts(), 12);
    EXPECT_EQ(s.BeyondTableCount(), 2);
    for (uint32_t id = 1; id <= 11; ++id) {
        s.Add(Sample(20000, id, 100.0 * id, 300, kUp));
    }
    EXPECT_EQ(s.ActiveCount(), 1);
    EXPECT_EQ(s.PeakContacts(), 12);
    EXPECT_EQ(s.EndedCount(ContactEnd::Lifted), 11);

    // Contact 12 falls silent: stuck from two seconds on, counted once.
    s.Tick(12000 + kStuckAfterUs - 1);
    EXPECT_FALSE(s.Active()[0].stuck);
    s.Tick(12000 + kStuckAfterUs);
    EXPECT_TRUE(s.Active()[0].stuck);
    s.Tick(12000 + 3 * kStuckAfterUs);
    EXPECT_EQ(s.StuckCount(), 1);
    EXPECT_EQ(JudgeStuck(s.StuckCount()), Verdict::Fail);
    // An input brings it back; it stays in the count.
    s.Add(Sample(12000 + 3 * kStuckAfterUs, 12, 1200, 300, kMove));
    EXPECT_FALSE(s.Active()[0].stuck);
    EXPECT_EQ(s.StuckCount(), 1);

    // Id 0 and ups for unknown ids are not contacts, and not measured.
    s.Add(Sample(9000000, 0, 5, 5, kDown));
    s.Add(Sample(9000000, 99, 5, 5, kUp));
    EXPECT_EQ(s.ActiveCount(), 1);
    EXPECT_EQ(s.NotMeasuredInputs(), 2);
    EXPECT_EQ(s.BadInputs(), 0);
}

// Without anything polling (the readout off), a silence shows when the next input arrives.
TEST(TouchStatistics, SilencesAreNoticedByTheNextInput) {
    struct Case {
        const char* name;
        int64_t silentUs; // of contact 1, between its down and its next input
        bool otherSpeaks; // contact 2 reports in the middle of the silence instead
        int64_t stuck;
    } cases[] = {
        {"10 s, then its own lift", 10000000, false, 1},
        {"2 s exactly, then its own move", kStuckAfterUs, false, 1},
        {"1.9 s is no silence", 1900000, false, 0},
        {"10 s while another contact reports after 5 s", 10000000, true, 1},
        {"3 s while another contact reports after 1.5 s", 3000000, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TouchStatistics s = MakeStatistics();
        s.Add(Sample(0, 1, 500, 500, kDown));
        if (c.otherSpeaks) {
            s.Add(Sample(c.silentUs / 2, 2, 900, 500, kDown));
            EXPECT_EQ(s.StuckCount(), c.stuck);
            continue;
        }
        s.Add(Sample(c.silentUs, 1, 500, 500, c.silentUs == 10000000 ? kUp : kMove));
        EXPECT_EQ(s.StuckCount(), c.stuck);
        EXPECT_EQ(JudgeStuck(s.StuckCount()), c.stuck ? Verdict::Fail : Verdict::Pass);
    }
}

// A touch-down for an id still held means its lift was lost: the held contact ends as such and
// a new one starts, so two strokes don't merge into one.
TEST(TouchStatistics, ATouchDownForAHeldIdStartsANewContact) {
    TouchStatistics s = MakeStatistics();
    // Two strokes of id 5, 5 s apart, the first never lifted; 125 Hz each.
    for (int i = 0; i < 50; ++i) {
        s.Add(Sample(i * 8000LL, 5, 100 + i * 4, 300, i ? kMove : kDown));
    }
    for (int i = 0; i < 50; ++i) {
        s.Add(Sample(5000000 + i * 8000LL, 5, 100 + i * 4, 800, i ? kMove : kDown));
    }
    s.Add(Sample(5400000, 5, 300, 800, kUp));
    ASSERT_EQ(s.Finished().size(), 2u);
    EXPECT_EQ(s.Finished()[0].end, ContactEnd::LiftLost);
    EXPECT_EQ(s.Finished()[1].end, ContactEnd::Lifted);
    EXPECT_EQ(s.EndedCount(ContactEnd::LiftLost), 1);
    for (const ContactFigures& f : s.Finished()) {
        EXPECT_EQ(JudgeRate(f, 60), Verdict::Pass);
        ASSERT_TRUE(f.stroke);
        EXPECT_NEAR(f.stroke->maxMm, 0, 1e-6); // each stroke straight on its own
    }
    EXPECT_EQ(s.PeakContacts(), 1);
}

// A contact the system canceled ends as canceled: counted apart, never stuck, and where the
// system gave it up is no report of the finger (no report time, no position).
TEST(TouchStatistics, ACanceledContactEndsAsCanceled) {
    TouchStatistics s = MakeStatistics();
    for (int i = 0; i < 10; ++i) {
        s.Add(Sample(i * 8000LL, 4, 300 + i, 300, i ? kMove : kDown));
        s.Add(Sample(i * 8000LL, 5, 600, 300, i ? kMove : kDown));
    }
    s.Add(Sample(80000, 4, 900, 900, TouchFlag::Up | TouchFlag::Canceled));
    EXPECT_EQ(s.ActiveCount(), 1);
    EXPECT_EQ(s.EndedCount(ContactEnd::Canceled), 1);
    s.Tick(5000000);
    EXPECT_EQ(s.StuckCount(), 1); // contact 5, silent since; not the canceled one
    ASSERT_EQ(s.Finished().size(), 1u);
    const ContactFigures& canceled = s.Finished().back();
    EXPECT_EQ(canceled.end, ContactEnd::Canceled);
    EXPECT_FALSE(canceled.everStuck);
    EXPECT_EQ(canceled.reportTimes, 10);
    EXPECT_EQ(canceled.lastUs, 72000);
    EXPECT_EQ(canceled.clientX, 309);
    // A cancel of no contact is not measured; the peak stays.
    s.Add(Sample(5000001, 77, 10, 10, TouchFlag::Up | TouchFlag::Canceled));
    EXPECT_EQ(s.NotMeasuredInputs(), 1);
    EXPECT_EQ(s.PeakContacts(), 2);
}

// Reports from frames name the frames around each contact's longest gap, and the session keeps
// the longest of them; reports without frames name none.
TEST(TouchStatistics, TheLongestGapNamesTheFramesAroundIt) {
    TouchStatistics s = MakeStatistics();
    const struct {
        uint32_t id;
        uint32_t frame;
        int64_t us;
    } reports[] = {{1, 500, 0},     {1, 501, 8000},  {1, 503, 24000}, {1, 504, 32000},
                   {2, 503, 24000}, {2, 504, 32000}, {2, 508, 72000}, {2, 509, 80000}};
    for (const auto& r : reports) {
        TouchSample sample = Sample(r.us, r.id, 100, 100, kMove);
        sample.framed = true;
        sample.frameId = r.frame;
        s.Add(sample);
    }
    const std::vector<ContactFigures> active = s.Active();
    ASSERT_EQ(active.size(), 2u);
    ASSERT_TRUE(active[0].longestGapFrames);
    EXPECT_EQ(active[0].longestGapUs, 16000);
    EXPECT_EQ(active[0].longestGapFrames->fromFrame, 501u);
    EXPECT_EQ(active[0].longestGapFrames->toFrame, 503u);
    ASSERT_TRUE(s.LongestFrameGap());
    EXPECT_EQ(s.LongestFrameGap()->us, 40000);
    EXPECT_EQ(s.LongestFrameGap()->id, 2u);
    EXPECT_EQ(s.LongestFrameGap()->fromFrame, 504u);
    EXPECT_EQ(s.LongestFrameGap()->toFrame, 508u);
    // A longer gap without frames on either side has no frames to name.
    s.Add(Sample(200000, 1, 100, 100, kMove));
    EXPECT_EQ(s.Active()[0].longestGapUs, 168000);
    EXPECT_FALSE(s.Active()[0].longestGapFrames);
    EXPECT_EQ(s.LongestFrameGap()->us, 40000);
}

// 64 contacts whose lifts were lost don't stop the measuring: the one silent longest gives way.
TEST(TouchStatistics, WhenAllContactsAreTakenTheSilentLongestGivesWay) {
    TouchStatistics s = MakeStatistics();
    for (uint32_t id = 1; id <= kMaxTrackedContacts; ++id) {
        s.Add(Sample(id * 1000, id, 10, 10, kDown));
    }
    s.Add(Sample(100000, 3, 10, 12, kMove)); // id 3 speaks again: id 1 is silent longest
    for (uint32_t id = 1000; id < 1005; ++id) {
        s.Add(Sample(200000 + id, id, 500, 500, kDown));
    }
    EXPECT_EQ(s.ActiveCount(), kMaxTrackedContacts);
    EXPECT_EQ(s.EndedCount(ContactEnd::LiftLost), 5);
    EXPECT_EQ(s.NotMeasuredInputs(), 0);
    std::vector<uint32_t> gone;
    for (const ContactFigures& f : s.Finished()) {
        gone.push_back(f.id);
    }
    EXPECT_EQ(gone, (std::vector<uint32_t>{1, 2, 4, 5, 6}));
    // The new contacts are measured.
    for (int i = 1; i < 10; ++i) {
        s.Add(Sample(200000 + 1000 + i * 8000LL, 1000, 500, 500, kMove));
    }
    const std::vector<ContactFigures> active = s.Active();
    const auto newest = std::find_if(active.begin(), active.end(),
                                     [](const ContactFigures& f) { return f.id == 1000; });
    ASSERT_NE(newest, active.end());
    EXPECT_EQ(newest->reportTimes, 10);
    // Lifted contacts kept for the report are bounded.
    for (uint32_t id = 1; id <= kMaxFinishedContacts + 100; ++id) {
        s.Add(Sample(1000000 + id, 5000 + id, 10, 10, kDown));
        s.Add(Sample(1000000 + id, 5000 + id, 10, 10, kUp));
    }
    EXPECT_EQ(s.Finished().size(), kMaxFinishedContacts);
}

// Centre to centre decides; edge to edge from the sizes the digitizer claims is shown beside it.
TEST(TouchStatistics, SeparationIsJudgedFromCentreToCentre) {
    struct Case {
        const char* name;
        double centresPx; // 0.1 mm a pixel
        double widthPx;   // 0: no size reported
        std::optional<double> edgeMm;
        Verdict verdict;
    } cases[] = {
        {"16 mm apart with 10 mm contacts: too far to tell", 160, 100, 6.0, Verdict::NotTested},
        {"6 mm apart, no size", 60, 0, std::nullopt, Verdict::Pass},
        {"7 mm apart with 10 mm contacts: touching", 70, 100, 0.0, Verdict::Pass},
        {"8 mm apart with 4 mm contacts", 80, 40, 4.0, Verdict::Pass},
        {"8.5 mm apart", 85, 0, std::nullopt, Verdict::NotTested},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TouchStatistics s = MakeStatistics();
        TouchSample a = Sample(0, 1, 500, 500, kDown);
        TouchSample b = Sample(0, 2, 500 + c.centresPx, 500, kDown);
        a.widthPx = a.heightPx = b.widthPx = b.heightPx = c.widthPx;
        s.Add(a);
        s.Add(b);
        ASSERT_TRUE(s.ClosestNow() && s.ClosestSeen());
        EXPECT_NEAR(s.ClosestNow()->mm, c.centresPx / 10, 1e-9);
        ASSERT_EQ(s.ClosestNow()->edgeMm.has_value(), c.edgeMm.has_value());
        if (c.edgeMm) {
            EXPECT_NEAR(*s.ClosestNow()->edgeMm, *c.edgeMm, 1e-9);
        }
        EXPECT_EQ(JudgeSeparation(s.ClosestSeen()), c.verdict);
        // Moving apart leaves the closest seen where it was.
        s.Add(Sample(8000, 2, 900, 500, kMove));
        EXPECT_GT(s.ClosestNow()->mm, 25);
        EXPECT_NEAR(s.ClosestSeen()->mm, c.centresPx / 10, 1e-9);
    }
}

// Values no screen reports are refused at the entry and counted; nothing downstream sees them.
TEST(TouchStatistics, NonFiniteAndAbsurdValuesAreCountedAsBadInputs) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::function<void(TouchSample&)> spoil;
    } cases[] = {
        {"a NaN position", [&](TouchSample& t) { t.screenX = t.clientX = nan; }},
        {"an infinite position", [&](TouchSample& t) { t.clientY = t.screenY = -inf; }},
        {"a position of 1e10 px", [](TouchSample& t) { t.screenX = t.clientX = 1e10; }},
        {"an infinite contact size", [&](TouchSample& t) { t.widthPx = t.heightPx = inf; }},
        {"a negative contact size", [](TouchSample& t) { t.heightPx = -4; }},
        {"a NaN size", [&](TouchSample& t) { t.widthPx = nan; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TouchStatistics s = MakeStatistics();
        s.Add(Sample(0, 4, 500, 500, kDown));
        TouchSample bad = Sample(8000, 4, 510, 500, kMove);
        c.spoil(bad);
        EXPECT_FALSE(SampleUsable(bad));
        s.Add(bad);
        s.Add(Sample(16000, 4, 520, 500, kMove));
        EXPECT_EQ(s.BadInputs(), 1);
        EXPECT_EQ(s.NotMeasuredInputs(), 1);
        EXPECT_EQ(s.InputCount(), 3);
        ASSERT_EQ(s.Active().size(), 1u);
        const ContactFigures f = s.Active()[0];
        EXPECT_EQ(f.reports, 2);
        EXPECT_TRUE(std::isfinite(f.clientX) && std::isfinite(f.positionMm->x));
        EXPECT_FALSE(f.sizeMm);
    }
    // The largest positions a screen can report still count.
    TouchSample far = Sample(0, 9, -30000, 60000, kDown);
    EXPECT_TRUE(SampleUsable(far));
}

TEST(TouchStatistics, WithoutAScaleTheMillimetreFiguresAreLeftOut) {
    TouchStatistics s;
    s.SetScreenSize(1920, 1080);
    Feed(s, {7, 300, [](int i) { return i * 8000LL; },
             [](int i) {
                 return std::pair{100.0 + i, 400.0 + (i % 2)};
             },
             false});
    s.Add(Sample(0, 8, 200, 200, kDown));
    const std::vector<ContactFigures> active = s.Active();
    EXPECT_FALSE(active[0].positionMm);
    EXPECT_FALSE(active[0].jitterMm);
    EXPECT_FALSE(s.ClosestNow());
    EXPECT_NEAR(*active[0].MeanRateHz(), 125, 0.01);
    s.Add(Sample(300 * 8000, 7, 400, 400, kUp));
    EXPECT_FALSE(s.LastStroke());
}

constexpr char kCsvHeader[] =
    "time_us,channel,frame,id,type,x_px,y_px,predicted_x_px,predicted_y_px,contact_width_px,"
    "contact_height_px,pressure,orientation,rotation,tilt_x,tilt_y,flags\r\n";

TEST(InputLog, KeepsTheMostRecentInputsOldestFirst) {
    InputLog log(3);
    for (int i = 1; i <= 5; ++i) {
        TouchSample s = Sample(i * 1500, 10 + i, i * 100.25, 50.5, i == 1 ? kDown : kMove);
        s.widthPx = 12;
        s.heightPx = 14.5;
        log.Add(s);
    }
    EXPECT_EQ(log.Size(), 3u);
    EXPECT_EQ(log.Total(), 5u);
    EXPECT_EQ(log.At(0).id, 13u);
    EXPECT_EQ(log.At(2).id, 15u);
    EXPECT_EQ(log.Csv(),
              std::string(kCsvHeader, 0, 7) + "[TOUCHINPUT.dwTime]" + (kCsvHeader + 7) +
                  "4500,WM_TOUCH,,13,touch,300.75,50.50,,,12.00,14.50,,,,,,MOVE|INRANGE\r\n"
                  "6000,WM_TOUCH,,14,touch,401.00,50.50,,,12.00,14.50,,,,,,MOVE|INRANGE\r\n"
                  "7500,WM_TOUCH,,15,touch,501.25,50.50,,,12.00,14.50,,,,,,MOVE|INRANGE\r\n");
    InputLog full;
    for (int i = 0; i < 100005; ++i) {
        full.Add(Sample(i, 1, 0, 0, kMove));
    }
    EXPECT_EQ(full.Size(), kInputLogCapacity);
    EXPECT_EQ(full.At(0).timeUs, 5);
}

// Bad inputs are kept as the system gave them; no line is cut, none runs into the next.
TEST(InputLog, HugeValuesKeepEveryDigitAndTheirLine) {
    InputLog log;
    TouchSample huge = Sample(1000, 3, 1e300, -1e300, kDown);
    huge.widthPx = std::numeric_limits<double>::infinity();
    log.Add(huge);
    log.Add(Sample(2000, 3, 1.5, 2.5, kMove));
    const std::string csv = log.Csv();
    const size_t first = csv.find("\r\n") + 2;
    const size_t second = csv.find("\r\n", first) + 2;
    const std::string line = csv.substr(first, second - first);
    EXPECT_EQ(line.substr(0, 22), "1000,WM_TOUCH,,3,touch");
    EXPECT_GT(line.size(), 600u);
    EXPECT_NE(line.find(",inf,"), std::string::npos);
    EXPECT_EQ(csv.substr(second),
              "2000,WM_TOUCH,,3,touch,1.50,2.50,,,0.00,0.00,,,,,,MOVE|INRANGE\r\n");
}

// The pointer channel's rows: frame, raw and predicted positions, what the device reported, the
// flags by name; the header names each time source of the kept rows from where it began.
TEST(InputLog, PointerRowsAndTheTimeSourcesInTheHeader) {
    InputLog log;
    log.Add(Sample(1000, 3, 10, 20, kDown));
    TouchSample finger = Sample(9000, 7, 100.5, 200.25, kMove);
    finger.channel = InputChannel::PointerFrames;
    finger.framed = true;
    finger.frameId = 4001;
    finger.pointerFlags = PointerFlag::InRange | PointerFlag::InContact | PointerFlag::Confidence |
                          PointerFlag::Update | 0x01000000;
    finger.predictedX = 104;
    finger.predictedY = 203;
    finger.pressure = 512;
    finger.orientation = 90;
    finger.reported = SampleValue::Predicted | SampleValue::Pressure | SampleValue::Orientation;
    log.Add(finger);
    TouchSample pen = finger;
    pen.id = 8;
    pen.pen = true;
    pen.timeUs = 17000;
    pen.frameId = 77;
    pen.pointerFlags = PointerFlag::InRange | PointerFlag::Down | PointerFlag::InContact;
    pen.penFlags = PenFlag::Barrel | PenFlag::Eraser;
    pen.rotation = 45;
    pen.tiltX = -30;
    pen.tiltY = 12;
    pen.reported =
        SampleValue::Pressure | SampleValue::Rotation | SampleValue::TiltX | SampleValue::TiltY;
    log.Add(pen);
    // A cancel made of a lost capture has no input time behind it: it names no source.
    TouchSample canceled = Sample(25000, 7, 100.5, 200.25, TouchFlag::Up | TouchFlag::Canceled);
    canceled.channel = InputChannel::PointerFrames;
    canceled.pointerFlags = PointerFlag::CaptureChanged | PointerFlag::Canceled;
    canceled.arrivalTime = true;
    log.Add(canceled);
    TouchSample late = finger;
    late.timeUs = 33000;
    late.arrivalTime = true;
    late.reported = 0;
    log.Add(late);

    const std::string csv = log.Csv();
    const std::string header = csv.substr(0, csv.find("\r\n") + 2);
    EXPECT_EQ(header, "time_us[TOUCHINPUT.dwTime; POINTER_INFO.PerformanceCount from 9000; "
                      "QueryPerformanceCounter at arrival from 33000]" +
                          std::string(kCsvHeader + 7));
    EXPECT_NE(csv.find("\r\n9000,pointer,4001,7,touch,100.50,200.25,104.00,203.00,0.00,0.00,"
                       "512,90,,,,INRANGE|INCONTACT|CONFIDENCE|UPDATE|0x1000000\r\n"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("\r\n17000,pointer,77,8,pen,100.50,200.25,,,0.00,0.00,512,,45,-30,12,"
                       "INRANGE|INCONTACT|DOWN|BARREL|ERASER\r\n"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("\r\n25000,pointer,,7,touch,100.50,200.25,,,0.00,0.00,,,,,,"
                       "CANCELED|CAPTURECHANGED\r\n"),
              std::string::npos)
        << csv;
    EXPECT_NE(csv.find("\r\n33000,pointer,4001,7,touch,100.50,200.25,,,0.00,0.00,,,,,,"),
              std::string::npos);
}

TEST(Verdicts, CountsAndEmptyFigures) {
    const struct {
        int64_t count;
        Verdict verdict;
    } counts[] = {{0, Verdict::NotTested},
                  {1, Verdict::Fail},
                  {4, Verdict::Fail},
                  {5, Verdict::Pass},
                  {10, Verdict::Pass}};
    for (const auto& c : counts) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(JudgeContactCount(c.count), c.verdict);
    }
    EXPECT_EQ(JudgeJitter(std::nullopt), Verdict::NotTested);
    EXPECT_EQ(JudgeJitter(0.5), Verdict::Pass);
    EXPECT_EQ(JudgeJitter(0.51), Verdict::Fail);
    EXPECT_EQ(JudgeSeparation(std::nullopt), Verdict::NotTested);
    EXPECT_EQ(JudgeSeparation(Separation{8.0, 2.0}), Verdict::Pass);
    EXPECT_EQ(JudgeSeparation(Separation{8.5, 0.0}), Verdict::NotTested);
    EXPECT_EQ(JudgeStuck(0), Verdict::Pass);
    // The floor: the refresh rate, 60 Hz when unknown, never above the 250 Hz ceiling.
    EXPECT_EQ(RateFloorHz(0), Bar::kFallbackRefreshHz);
    EXPECT_EQ(RateFloorHz(144), 144);
    EXPECT_EQ(RateFloorHz(300), 250);
}

} // namespace
