/*
 * Checks that BuildSessionReport turns SystemFacts, a TouchStatistics and any extra sections into
 * the CRLF report text, and that ToUtf8File encodes it. Facts() and Session() build one fixed
 * input, and the first test pins the whole report against it. The other tests only search for
 * chosen lines, so lines they do not name can change without breaking them. The facts and the
 * statistics are passed in separately: the Inputs line copies facts.inputsSeen and
 * facts.inputsKept rather than counting the samples. Contact lines list the finished contacts in
 * the order they ended, then the ones still down.
 */
#include "diagnostics/SessionReport.h"

#include <gtest/gtest.h>

#include <string>

#include "diagnostics/tests/DiagnosticsTestSupport.h"

namespace {

using diagtest::Narrow;
using diagtest::Sample;
// Only downs carry Primary in this file; the one contact reported as "primary" is the lift-lost
// contact in the clock-break test, which ends on a down.
constexpr uint32_t kDown = TouchFlag::Down | TouchFlag::InRange | TouchFlag::Primary;
constexpr uint32_t kMove = TouchFlag::Move | TouchFlag::InRange;
constexpr uint32_t kUp = TouchFlag::Up;

SystemFacts Facts() {
    SystemFacts f;
    f.program = u"Quillfern 2.82";
    f.windowsVersion = u"10.0.19045";
    f.displayWidth = 1920;
    f.displayHeight = 1080;
    f.refreshHz = 60;
    // 192 mm over 1920 px is 0.1 mm per pixel, so every millimetre figure in the expected text is
    // the pixel value divided by ten.
    f.scale = ScaleFromSize(192, 108, 1920, 1080);
    f.digitizerFlags = 0xC1;
    f.maxTouches = 10;
    f.clock = {};
    // These are copied into the Inputs line; 401 + 60 + 2 samples in Session() happen to make the
    // same 463.
    f.inputsSeen = 463;
    f.inputsKept = 463;
    return f;
}

// A fixed session: a straight stroke with one point 1.5 mm off at 125 Hz, a resting finger
// with a 0.2 mm wobble at 40 ms (25 Hz) that falls silent, and a tap beside it.
TouchStatistics Session() {
    TouchStatistics s;
    s.SetScale(ScaleFromSize(192, 108, 1920, 1080));
    s.SetScreenSize(1920, 1080);
    // 401 reports 8 ms apart give 125 Hz; x runs from 200 to 1000 px, an 80 mm stroke, and report
    // 200 sits 15 px (1.5 mm) off, hence "straightness 1.50 mm over 80 mm". The lift at 3.2 s
    // comes before contact 12 starts at 4 s, so the peak is 2, not 3.
    for (int i = 0; i <= 400; ++i) {
        const uint32_t flags = i == 0 ? kDown : (i == 400 ? kUp : kMove);
        s.Add(Sample(i * 8000LL, 11, 200 + i * 2, 500 + (i == 200 ? 15 : 0), flags));
    }
    // 60 reports 40 ms apart read 25 Hz (FAIL). x alternates 998 and 1002, a ±0.2 mm wobble that
    // the trend fit reads as 0.22 mm. The last report, i = 59 at 6.36 s, is at x 1002, which gives
    // the listed 100.2 mm.
    for (int i = 0; i < 60; ++i) {
        s.Add(Sample(4000000 + i * 40000LL, 12, 1000 + (i % 2 ? 2 : -2), 700, i ? kMove : kDown));
    }
    // The tap lands 58 px right of contact 12's last position, which gives "closest two: 5.8 mm".
    // It has only two reports, so its line carries no rate.
    s.Add(Sample(6400000, 13, 1060, 700, kDown));
    s.Add(Sample(6408000, 13, 1060, 700, kUp));
    // This is exactly kStuckAfterUs after contact 12's last input at 6,360,000 us, enough to mark
    // it stuck. The tap was lifted before, so only one contact is stuck.
    s.Tick(6360000 + kStuckAfterUs);
    return s;
}

TEST(SessionReport, TextFromAFixedSession) {
    const std::u16string report =
        BuildSessionReport(u"2026-12-10 14:22:33", Facts(), Session(), {}, diagtest::English());
    // Peak 2 fails because no gesture setting is given. The session rate line names #12, whose 25
    // Hz is the lowest rate measured.
    const std::string expected =
        "Quillfern touch report, 2026-12-10 14:22:33\r\n"
        "Quillfern 2.82\r\n"
        "\r\n"
        "System\r\n"
        "  Windows 10.0.19045\r\n"
        "  Display 1920 x 1080 at 60 Hz\r\n"
        "  Millimetres from the display's reported size, 192 x 108 mm\r\n"
        "  Digitizer: NID_INTEGRATED_TOUCH | NID_MULTI_INPUT | NID_READY (0xC1); maximum touches "
        "10\r\n"
        "  Windows touch settings: TouchGestureSetting -, AllowEdgeSwipe -, "
        "SPI_GETCONTACTVISUALIZATION - (1 on, 0 off, - not set)\r\n"
        "  Input from WM_TOUCH, times from TOUCHINPUT.dwTime\r\n"
        "  Inputs: 463, of which the CSV keeps the most recent 463\r\n"
        "\r\n"
        "Session figures\r\n"
        "  peak 2 (bar >= 5) FAIL\r\n"
        "  digitizer maximum 10 (bar >= 5) PASS\r\n"
        "  beyond ten slots 0\r\n"
        "  palm contacts 0\r\n"
        "  #12: 25.0 Hz mean, 25.0 Hz worst (bar >= 60 Hz, <= 250 Hz) FAIL\r\n"
        "  jitter 0.22 mm (bar <= 0.5 mm) PASS\r\n"
        "  closest two: 5.8 mm apart, centre to centre (bar <= 8 mm) PASS\r\n"
        "  stuck contacts 1 (bar 0) FAIL\r\n"
        "\r\n"
        "Contacts\r\n"
        "  #11 at 1000, 500 px (100.0, 50.0 mm); 125.0 Hz mean, 125.0 Hz worst (bar >= 60 Hz, "
        "<= 250 Hz) PASS; stroke straightness 1.50 mm over 80 mm\r\n"
        "  #13 at 1060, 700 px (106.0, 70.0 mm)\r\n"
        "  #12 at 1002, 700 px (100.2, 70.0 mm); 25.0 Hz mean, 25.0 Hz worst (bar >= 60 Hz, <= "
        "250 Hz) FAIL; jitter 0.22 mm (bar <= 0.5 mm) PASS; stuck contacts 1\r\n";
    EXPECT_EQ(Narrow(report), expected);
}

TEST(SessionReport, AnEmptySessionIsNotTestedAndExtraSectionsFollow) {
    SystemFacts facts = Facts();
    // Each fact cleared here turns into a "-" or "not known" line below. With refreshHz 0 the rate
    // bar still reads 60 Hz.
    facts.refreshHz = 0;
    facts.digitizerFlags = 0;
    facts.maxTouches = 0;
    facts.scale = {};
    // The arrival clock's 1000 us allowance is printed as "allowance 1.0 ms".
    facts.clock = {TimeSource::Arrival, ArrivalReason::NoInputTime, 0, 1000};
    facts.windowsVersion.clear();
    // With no contacts, every measured figure is NOT TESTED, but a stuck count of 0 still passes.
    TouchStatistics none;
    // A section with a verdict gets ": PASS" after its name, and one with nullopt prints its name
    // alone. Both follow the Contacts header, each after a blank line.
    const std::vector<ReportSection> extra = {
        {u"Coverage", {u"rows 9 of 9", u"columns 16 of 16"}, Verdict::Pass},
        {u"Notes", {u"none"}, std::nullopt},
    };
    const std::string report =
        Narrow(BuildSessionReport(u"now", facts, none, extra, diagtest::English()));
    // Searching rather than comparing pins only these lines. The failure output prints the whole
    // report.
    for (const char* line : {
             "  Windows -\r\n",
             "  Display 1920 x 1080 at - Hz\r\n",
             "  No physical size known: millimetre figures left out\r\n",
             "  Digitizer: no touch digitizer reported; maximum touches 0\r\n",
             "  Input from WM_TOUCH, times from the arrival time (QueryPerformanceCounter): rates "
             "approximate, allowance 1.0 ms\r\n",
             "  peak 0 (bar >= 5) NOT TESTED\r\n",
             "  - Hz mean, - Hz worst (bar >= 60 Hz, <= 250 Hz) NOT TESTED\r\n",
             "  jitter - mm (bar <= 0.5 mm) NOT TESTED\r\n",
             "  closest two: - mm apart, centre to centre (bar <= 8 mm) NOT TESTED\r\n",
             "  stuck contacts 0 (bar 0) PASS\r\n",
             "Contacts\r\n\r\nCoverage: PASS\r\n  rows 9 of 9\r\n  columns 16 of 16\r\n\r\n"
             "Notes\r\n  none\r\n",
         }) {
        SCOPED_TRACE(line);
        EXPECT_NE(report.find(line), std::string::npos) << report;
    }
}

// A broken input time, lost lifts and inputs not measured are reported; a session without them
// has none of these lines.
TEST(SessionReport, ClockBreakLostLiftsAndInputsNotMeasured) {
    SystemFacts facts = Facts();
    // A break at 2'000'000 us is printed as "broke at 2.0 s".
    facts.clock = {TimeSource::Arrival, ArrivalReason::ClockBreak, 2'000'000, 1000};
    TouchStatistics s;
    s.SetScale(ScaleFromSize(192, 108, 1920, 1080));
    s.Add(Sample(0, 4, 100, 100, kDown));
    // A second down for the held id 4 ends the first contact as lift lost at 100, 100 and starts a
    // new one at 300, 100.
    s.Add(Sample(8000, 4, 300, 100, kDown));
    s.Add(Sample(16000, 4, 300, 100, kUp));
    s.Add(Sample(24000, 4, 300, 100, kUp)); // a lift of no contact
    // 1e12 px is refused as unusable. Together with the stray lift, this gives "2 inputs not
    // measured (1 with unusable values)".
    TouchSample huge = Sample(32000, 4, 1e12, 100, kDown);
    s.Add(huge);
    const std::string report =
        Narrow(BuildSessionReport(u"now", facts, s, {}, diagtest::English()));
    for (const char* line : {
             "  Input from WM_TOUCH, times from the arrival time (QueryPerformanceCounter): rates "
             "approximate, allowance 1.0 ms; the input time broke at 2.0 s\r\n",
             "  Inputs: 463, of which the CSV keeps the most recent 463\r\n"
             "  2 inputs not measured (1 with unusable values)\r\n",
             "  beyond ten slots 0\r\n  palm contacts 0\r\n  lifts lost 1\r\n",
             "  #4 at 100, 100 px (10.0, 10.0 mm) primary; lifts lost 1\r\n",
         }) {
        SCOPED_TRACE(line);
        EXPECT_NE(report.find(line), std::string::npos) << report;
    }
    // The fixed session has none of these events, so none of their words may appear.
    const std::string plain =
        Narrow(BuildSessionReport(u"now", Facts(), Session(), {}, diagtest::English()));
    EXPECT_EQ(plain.find("not measured"), std::string::npos);
    EXPECT_EQ(plain.find("lifts lost"), std::string::npos);
    EXPECT_EQ(plain.find("broke"), std::string::npos);
}

// Fed by the pointer channel: the devices the system lists, the channel and its frames, the
// contacts the system canceled, the frames around each contact's longest gap, and the pen's
// contacts after the fingers, without the touch figures' bars.
TEST(SessionReport, ThePointerChannelItsDevicesCancelsAndPens) {
    SystemFacts facts = Facts();
    // The report shows this extent as 344 x 194 mm. 344.16 mm over 1920 px is about 0.179 mm per
    // pixel, so 100 px reads 17.9 mm.
    facts.scale = ScaleFromDigitizer(34416, 19359, 1920, 1080);
    // 410, 12 and 4 appear as the frames, coalesced and late counts, and 1 as the pen contacts.
    facts.input = {InputChannel::PointerFrames, {300, 410, 12, 4}, 1};
    PointerDeviceFacts touch;
    touch.type = u"POINTER_DEVICE_TYPE_TOUCH";
    touch.product = u"Digitizer 10";
    touch.maxContacts = 10;
    touch.display = u"\\\\.\\DISPLAY1";
    touch.displayWidth = 1920;
    touch.displayHeight = 1080;
    touch.extentWidthMm = 344.16;
    touch.extentHeightMm = 193.59;
    PointerDeviceFacts pen;
    pen.type = u"POINTER_DEVICE_TYPE_INTEGRATED_PEN";
    pen.maxContacts = 1;
    // The pen device has no display, so its line ends in "-" after its maximum.
    facts.pointerDevices = std::vector<PointerDeviceFacts>{touch, pen};
    ContactFigures penContact;
    penContact.id = 9;
    penContact.clientX = 640;
    penContact.clientY = 360;
    penContact.flags = TouchFlag::Pen;
    penContact.end = ContactEnd::Lifted;
    // Pen contacts are listed after the fingers, with no rate, jitter or bars.
    facts.penContacts = {penContact};

    TouchStatistics s;
    s.SetScale(facts.scale);
    // Frames 70 to 79 come 8 ms apart, except that frame 75 is 4 ms late. The gap from 74 to 75 is
    // then 12 ms, so the worst rate is 83.3 Hz, and the mean is 9 gaps over 72 ms, 125 Hz.
    for (uint32_t frame = 70; frame < 80; ++frame) {
        TouchSample sample = Sample((frame - 70) * 8000LL + (frame == 75 ? 4000 : 0), 3, 100, 100,
                                    frame == 70 ? kDown : kMove);
        // Only framed samples let the longest gap name its frames.
        sample.framed = true;
        sample.frameId = frame;
        s.Add(sample);
    }
    // The cancel counts as "canceled by the system" but adds no report time, so the mean stays at
    // 125 Hz.
    s.Add(Sample(90000, 3, 100, 100, TouchFlag::Up | TouchFlag::Canceled));
    const std::string report =
        Narrow(BuildSessionReport(u"now", facts, s, {}, diagtest::English()));
    for (const char* line : {
             "  Millimetres from the digitizer's extent, 344 x 194 mm\r\n",
             "  GetPointerDevices: POINTER_DEVICE_TYPE_TOUCH \"Digitizer 10\", digitizer maximum "
             "10, \\\\.\\DISPLAY1 1920 x 1080 (0, 0); the digitizer's extent, 344 x 194 mm\r\n"
             "  GetPointerDevices: POINTER_DEVICE_TYPE_INTEGRATED_PEN \"\", digitizer maximum 1, "
             "-\r\n",
             "  Input from pointer frames, times from POINTER_INFO.PerformanceCount\r\n"
             "  frames 410, coalesced 12, window late 4 times, pen contacts 1; longest frame gap "
             "12.0 ms, frames 74 to 75\r\n",
             "  palm contacts 0\r\n  canceled by the system 1\r\n",
             "  #3 at 100, 100 px (17.9, 17.9 mm); 125.0 Hz mean, 83.3 Hz worst (bar >= 60 Hz, "
             "<= 250 Hz) PASS; canceled by the system 1; longest frame gap 12.0 ms, frames 74 "
             "to 75\r\n"
             "  #9 at 640, 360 px pen\r\n",
         }) {
        SCOPED_TRACE(line);
        EXPECT_NE(report.find(line), std::string::npos) << report;
    }
    // WM_TOUCH hears of no cancel: its report has no such line.
    const std::string plain =
        Narrow(BuildSessionReport(u"now", Facts(), Session(), {}, diagtest::English()));
    // The fixed session came through WM_TOUCH and lists no pointer devices.
    EXPECT_EQ(plain.find("canceled"), std::string::npos);
    EXPECT_EQ(plain.find("GetPointerDevices"), std::string::npos);
}

TEST(SessionReport, Utf8WithByteOrderMark) {
    // A byte order mark comes first. The surrogate pair of U+1F600 becomes one four-byte UTF-8
    // sequence.
    EXPECT_EQ(ToUtf8File(u"a\u00e9\u2264\U0001F600"), "\xEF\xBB\xBF"
                                                      "a\xC3\xA9\xE2\x89\xA4\xF0\x9F\x98\x80");
    // A lone high surrogate is written as U+FFFD (EF BF BD) rather than dropped.
    EXPECT_EQ(ToUtf8File(std::u16string(1, char16_t(0xD800))), "\xEF\xBB\xBF\xEF\xBF\xBD");
}

} // namespace
