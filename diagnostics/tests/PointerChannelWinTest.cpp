// The touch figures fed by the pointer channel in the real main window of this process: the
// substitute touch source delivers pointer messages with their history of frames, and the
// WM_TOUCH messages DefWindowProc makes of them on Windows (Wine makes none).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "diagnostics/tests/DiagnosticsTestSupport.h"
#include "diagnostics/tests/DiagnosticsWinTestSupport.h"
#include "diagnostics/win32/GuidedChecks.h"
#include "diagnostics/win32/TouchDiagnostics.h"
#include "lang/win32/ArchiveLoad.h"
#include "platform/AppState.h"
#include "tests/support/EvemuRecording.h"
#include "tests/support/FakeTouch.h"
#include "tests/support/WinTestSupport.h"
#include "touch/win32/TouchPaint.h"

namespace {

using diagtest::PressKey;
using faketouch::Frame;
using faketouch::kPointerDown;
using faketouch::kPointerMove;
using faketouch::kPointerUp;
using wintest::PumpMessages;

// 0.1 mm per pixel: figures in mm are the pixels divided by ten.
const PhysicalScale kScale = ScaleFromDpi(254, 254);
constexpr int64_t kFrameUs = 8000;   // a 125 Hz digitizer
constexpr int64_t kTickUs = 15625;   // the system tick dwTime moves by
constexpr int64_t kStartUs = 50'000; // of the fake's counter

// The system tick's milliseconds at a time: dwTime of an input made then.
DWORD TickMs(int64_t us) {
    return static_cast<DWORD>(100000 + (us / kTickUs) * kTickUs / 1000);
}

class PointerChannelTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        diagtest::OpenSuiteWindow(&window, &folder, L"pointerreport");
        AddDiagnosticsPenListener([](const TouchSample& sample) { penSamples.push_back(sample); });
        AddDiagnosticsSampleListener(
            [](const TouchSample& sample) { touchSamples.push_back(sample); });
    }

    void SetUp() override {
        ASSERT_NE(window, nullptr);
        ResetGuidedChecksForTests(window);
        diagtest::StartDiagnosticsSession(window, kScale, folder, &opened);
        penSamples.clear();
        touchSamples.clear();
    }

    void TearDown() override {
        if (DiagnosticsReadoutOn()) {
            ToggleDiagnosticsReadout(window);
        }
        if (ShownGuidedCheck() != GuidedCheck::None) {
            ResetGuidedChecksForTests(window);
        }
        SetDiagnosticsClock(nullptr);
        diagtest::LiftAllContacts(window);
        PumpMessages(20);
    }

    static POINT ToScreen(int x, int y) {
        POINT p{x, y};
        ClientToScreen(window, &p);
        return p;
    }
    // A finger at the client area's (x, y).
    static POINTER_TOUCH_INFO Finger(UINT32 id, POINTER_FLAGS flags, int x, int y) {
        const POINT p = ToScreen(x, y);
        return faketouch::TouchPointer(id, flags, p.x, p.y);
    }
    // Frame n of a 125 Hz digitizer, its dwTime on the system tick.
    static Frame At(UINT32 n, std::vector<POINTER_TOUCH_INFO> touch) {
        Frame frame;
        frame.id = 7000 + n;
        frame.timeUs = kStartUs + n * kFrameUs;
        frame.timeMs = TickMs(frame.timeUs);
        frame.touch = std::move(touch);
        return frame;
    }
    // The flags of report i of a contact that reports `count` times.
    static POINTER_FLAGS Phase(int i, int count) {
        return i == 0 ? kPointerDown | POINTER_FLAG_PRIMARY
                      : (i + 1 == count ? kPointerUp : kPointerMove);
    }

    static std::vector<std::string> ReadoutTexts() {
        RECT client{};
        GetClientRect(window, &client);
        return diagtest::LineTexts(CurrentDiagnosticsReadout(client.right, client.bottom).lines);
    }
    // Millimetres from the screen's corner, where the client area's (x, y) lies.
    static std::string Mm(double x, double y) {
        const POINT p = ToScreen(0, 0);
        char text[64];
        snprintf(text, sizeof(text), "(%.1f, %.1f mm)", (p.x + x) / 10.0, (p.y + y) / 10.0);
        return text;
    }
    static bool Has(const std::vector<std::string>& texts, const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }

    // Writes the report into a folder of its own; its text and the CSV beside it.
    static std::pair<std::string, std::string> Report(const wchar_t* name) {
        const std::wstring sub = folder + L"\\" + name;
        CreateDirectoryW(sub.c_str(), nullptr);
        SetDiagnosticsReportFolder(sub);
        std::pair<std::string, std::string> files;
        if (!WriteDiagnosticsReport(window)) {
            return files;
        }
        for (const std::wstring& file : diagtest::FilesIn(sub)) {
            const std::string bytes = wintest::ReadFileBytes(sub + L"\\" + file).value_or("");
            (file.size() > 4 && file.compare(file.size() - 4, 4, L".csv") == 0 ? files.second
                                                                               : files.first) +=
                bytes;
        }
        return files;
    }

    static const ContactFigures* Contact(uint32_t id) {
        const TouchStatistics& statistics = DiagnosticsStatistics();
        for (const ContactFigures& c : statistics.Finished()) {
            if (c.id == id) {
                return &c;
            }
        }
        static std::vector<ContactFigures> active;
        active = statistics.Active();
        for (const ContactFigures& c : active) {
            if (c.id == id) {
                return &c;
            }
        }
        return nullptr;
    }

    static HWND window;
    static std::wstring folder;
    static std::vector<std::wstring> opened;
    static std::vector<TouchSample> penSamples;
    static std::vector<TouchSample> touchSamples;
};

HWND PointerChannelTest::window = nullptr;
std::wstring PointerChannelTest::folder;
std::vector<std::wstring> PointerChannelTest::opened;
std::vector<TouchSample> PointerChannelTest::penSamples;
std::vector<TouchSample> PointerChannelTest::touchSamples;

// dwTime steps by the 15.6 ms tick while the frames' PerformanceCount says 8 ms: the pointer
// channel reads 125 Hz, each frame once, and WM_TOUCH counts nothing twice.
TEST_F(PointerChannelTest, ATickSteppedDwTimeReads125HzFromTheFrames) {
    constexpr int kFrames = 151;
    for (int i = 0; i < kFrames; ++i) {
        faketouch::SendFrames(window, {At(i, {Finger(5, Phase(i, kFrames), 400 + i, 300)})});
    }
    EXPECT_TRUE(DiagnosticsPointerChannelFeeds());
    const TouchStatistics& statistics = DiagnosticsStatistics();
    EXPECT_EQ(statistics.InputCount(), kFrames);
    const ContactFigures* contact = Contact(5);
    ASSERT_NE(contact, nullptr);
    EXPECT_EQ(contact->end, ContactEnd::Lifted);
    EXPECT_EQ(contact->reportTimes, kFrames);
    EXPECT_EQ(contact->longestGapUs, kFrameUs);
    EXPECT_EQ(contact->allowanceUs, 0);
    EXPECT_NEAR(*contact->MeanRateHz(), 125.0, 0.001);
    EXPECT_EQ(JudgeRate(*contact, 120), Verdict::Pass);

    const auto [report, csv] = Report(L"rate");
    for (const char* line : {
             "\r\n  Input from pointer frames, times from POINTER_INFO.PerformanceCount\r\n",
             "\r\n  frames 151, coalesced 0, window late 0 times, pen contacts 0; longest frame "
             "gap 8.0 ms, frames 7000 to 7001\r\n",
             "\r\n  #5: 125.0 Hz mean, 125.0 Hz worst (bar ",
             "\r\n  canceled by the system 0\r\n",
         }) {
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    }
    EXPECT_EQ(csv.rfind("time_us[POINTER_INFO.PerformanceCount],channel,frame,id,type,", 0), 0u)
        << csv.substr(0, 200);
    const POINT p = ToScreen(401, 300);
    EXPECT_NE(csv.find("\r\n8000,pointer,7001,5,touch," + std::to_string(p.x) + ".00," +
                       std::to_string(p.y) + ".00," + std::to_string(p.x) + ".00," +
                       std::to_string(p.y) +
                       ".00,0.00,0.00,,,,,,INRANGE|INCONTACT|CONFIDENCE|"
                       "UPDATE\r\n"),
              std::string::npos)
        << csv.substr(0, 400);
    // The same inputs through WM_TOUCH alone read their tick: approximate, never 125 Hz exact.
    ResetDiagnostics();
    for (int i = 0; i < kFrames; ++i) {
        faketouch::SendFrameAsTouch(window, At(i, {Finger(6, Phase(i, kFrames), 400, 300)}));
    }
    EXPECT_FALSE(DiagnosticsPointerChannelFeeds());
    ASSERT_NE(Contact(6), nullptr);
    EXPECT_GE(Contact(6)->allowanceUs, 15000);
}

// A late window: four frames coalesced into one message per finger count as four reports of
// each finger, once, and the window's lateness is shown.
TEST_F(PointerChannelTest, FourFramesCoalescedIntoOneMessageCountAsFourReports) {
    PressKey('I');
    const auto frame = [](int i) {
        return At(i, {Finger(11, Phase(i, 21), 300, 300 + i), Finger(12, Phase(i, 21), 600, 300)});
    };
    for (int i = 0; i < 10; ++i) {
        faketouch::SendFrames(window, {frame(i)});
    }
    const int readsBefore = faketouch::PointerHistoryReads();
    faketouch::SendFrames(window, {frame(10), frame(11), frame(12), frame(13)});
    // One message per finger, each reading all four frames of both.
    EXPECT_EQ(faketouch::PointerHistoryReads() - readsBefore, 2);
    ASSERT_NE(Contact(11), nullptr);
    EXPECT_EQ(Contact(11)->reportTimes, 14);
    EXPECT_EQ(Contact(12)->reportTimes, 14);
    EXPECT_EQ(Contact(11)->longestGapUs, kFrameUs);
    const std::vector<std::string> texts = ReadoutTexts();
    EXPECT_TRUE(Has(texts, "Input from pointer frames, times from POINTER_INFO.PerformanceCount"));
    EXPECT_TRUE(Has(texts, "frames 14, coalesced 3, window late 1 times, pen contacts 0   longest "
                           "frame gap 8.0 ms, frames 7000 to 7001"))
        << texts[3];
    EXPECT_TRUE(Has(texts, "125.0 Hz mean, 125.0 Hz worst"));
    for (int i = 14; i < 21; ++i) {
        faketouch::SendFrames(window, {frame(i)});
    }
    EXPECT_EQ(Contact(11)->reportTimes, 21);
    EXPECT_EQ(DiagnosticsStatistics().InputCount(), 42);
}

// The system predicts the handed-on position ahead of the finger; the digitizer's own position
// stands still. The jitter is the finger's: the raw positions'.
TEST_F(PointerChannelTest, PredictedPositionsThatOvershootLeaveTheJitterAlone) {
    PressKey('I');
    for (int i = 0; i < 330; ++i) {
        const POINT predicted = ToScreen(600 + (i % 2 ? 20 : -20), 400);
        faketouch::SendFrames(window,
                              {At(i, {faketouch::WithPredicted(Finger(21, Phase(i, 1000), 600, 400),
                                                               predicted.x, predicted.y)})});
    }
    const std::vector<ContactFigures> active = DiagnosticsStatistics().Active();
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].clientX, 600);
    ASSERT_TRUE(active[0].jitterMm);
    EXPECT_EQ(*active[0].jitterMm, 0);
    EXPECT_TRUE(Has(ReadoutTexts(), "jitter 0.00 mm"));
    // The CSV keeps both.
    const auto [report, csv] = Report(L"predicted");
    const POINT raw = ToScreen(600, 400);
    const POINT ahead = ToScreen(620, 400);
    EXPECT_NE(csv.find(",21,touch," + std::to_string(raw.x) + ".00," + std::to_string(raw.y) +
                       ".00," + std::to_string(ahead.x) + ".00," + std::to_string(ahead.y) +
                       ".00,"),
              std::string::npos);
}

// A contact the system cancels (POINTER_FLAG_CANCELED) or whose capture the window loses ends
// as canceled: never stuck, and what still comes of it is no new contact and no ghost.
TEST_F(PointerChannelTest, ACanceledContactIsNeitherStuckNorAGhost) {
    static int64_t now = 1'000'000'000;
    SetDiagnosticsClock([] { return now; });
    // 31 is canceled by the system in its fifth frame; 32 and 33 stay down.
    for (int i = 0; i < 5; ++i) {
        faketouch::SendFrames(window,
                              {At(i, {Finger(31, i ? kPointerMove : kPointerDown, 300, 300),
                                      Finger(32, i ? kPointerMove : kPointerDown, 500, 300),
                                      Finger(33, i ? kPointerMove : kPointerDown, 700, 300)})});
        now += kFrameUs;
    }
    faketouch::SendFrames(
        window, {At(5, {Finger(31, kPointerUp | POINTER_FLAG_CANCELED, 300, 300),
                        Finger(32, kPointerMove, 500, 300), Finger(33, kPointerMove, 700, 300)})});
    EXPECT_EQ(DiagnosticsStatistics().EndedCount(ContactEnd::Canceled), 1);
    ASSERT_NE(Contact(31), nullptr);
    EXPECT_EQ(Contact(31)->end, ContactEnd::Canceled);

    // The watch starts with 32 and 33 down; the window loses 32's capture; its remnants come in
    // 33's frames for three seconds more, still aimed at this window.
    PressGhostWatchKey(window);
    ASSERT_EQ(ShownGuidedCheck(), GuidedCheck::GhostWatch);
    faketouch::SendCaptureLost(window, 32);
    EXPECT_EQ(Contact(32)->end, ContactEnd::Canceled);
    for (int i = 6; i < 400; ++i) {
        faketouch::SendFrames(window, {At(i, {Finger(32, kPointerMove, 510, 300),
                                              Finger(33, kPointerMove, 700, 300)})});
        now += kFrameUs;
    }
    RECT client{};
    GetClientRect(window, &client);
    CurrentDiagnosticsReadout(client.right, client.bottom);
    EXPECT_EQ(DiagnosticsStatistics().ActiveCount(), 1);
    EXPECT_EQ(DiagnosticsStatistics().StuckCount(), 0);
    EXPECT_FALSE(Contact(31)->everStuck);
    EXPECT_FALSE(Contact(32)->everStuck);
    EXPECT_EQ(CurrentGhostWatch().GhostCount(), 0u);
    // A contact that comes down anew under its id is a new contact: a ghost, as any.
    faketouch::SendFrames(window, {At(400, {Finger(32, kPointerDown, 900, 300),
                                            Finger(33, kPointerMove, 700, 300)})});
    EXPECT_EQ(CurrentGhostWatch().GhostCount(), 1u);
    faketouch::SendFrames(
        window, {At(401, {Finger(32, kPointerUp, 900, 300), Finger(33, kPointerUp, 700, 300)})});
    PressGhostWatchKey(window); // ends it early
    ASSERT_EQ(CurrentGhostWatch().Events().size(), 1u);
    EXPECT_FALSE(CurrentGhostWatch().Events()[0].stillDown);
    PressGhostWatchKey(window);
    EXPECT_EQ(DiagnosticsStatistics().EndedCount(ContactEnd::Canceled), 2);
    const auto [report, csv] = Report(L"canceled");
    EXPECT_NE(report.find("\r\n  canceled by the system 2\r\n"), std::string::npos) << report;
    const size_t line31 = report.find("\r\n  #31 at 300, 300 px " + Mm(300, 300) + "; ");
    ASSERT_NE(line31, std::string::npos) << report;
    EXPECT_NE(report.substr(line31, report.find("\r\n", line31 + 2) - line31)
                  .find("; canceled by the system 1; "),
              std::string::npos)
        << report;
    EXPECT_NE(csv.find(",32,touch,"), std::string::npos);
    EXPECT_NE(csv.find("CANCELED|CAPTURECHANGED\r\n"), std::string::npos);
}

// Where the pointer functions are missing (Windows 7), or before the first pointer message,
// WM_TOUCH feeds the figures; from the first pointer message on the frames do, and WM_TOUCH no
// longer counts.
TEST_F(PointerChannelTest, WithoutThePointerFunctionsWmTouchFeedsTheFigures) {
    faketouch::SetPointerApiPresent(false);
    for (int i = 0; i < 20; ++i) {
        faketouch::SendFrames(window, {At(i, {Finger(41, Phase(i, 20), 300 + i, 300)})});
    }
    EXPECT_FALSE(DiagnosticsPointerChannelFeeds());
    ASSERT_NE(Contact(41), nullptr);
    EXPECT_EQ(Contact(41)->reports, 20);
    PressKey('I');
    EXPECT_TRUE(ReadoutTexts()[2].rfind("Input from WM_TOUCH, times from ", 0) == 0)
        << ReadoutTexts()[2];
    PressKey('I');

    faketouch::SetPointerApiPresent(true);
    ResetDiagnostics();
    for (int i = 0; i < 3; ++i) {
        faketouch::SendFrameAsTouch(window, At(i, {Finger(42, Phase(i, 20), 300, 300)}));
    }
    EXPECT_FALSE(DiagnosticsPointerChannelFeeds());
    EXPECT_EQ(DiagnosticsStatistics().InputCount(), 3);
    // The first pointer message: contact 42 as WM_TOUCH measured it ends there; its next frames
    // are no new contact, until it comes down again.
    for (int i = 3; i < 20; ++i) {
        faketouch::SendFrames(window, {At(i, {Finger(42, Phase(i, 20), 300, 300)})});
    }
    EXPECT_TRUE(DiagnosticsPointerChannelFeeds());
    EXPECT_EQ(DiagnosticsStatistics().InputCount(), 3);
    EXPECT_EQ(DiagnosticsStatistics().ActiveCount(), 0);
    EXPECT_EQ(DiagnosticsStatistics().EndedCount(ContactEnd::Interrupted), 1);
    faketouch::SendFrames(window, {At(20, {Finger(43, kPointerDown, 300, 300)})});
    EXPECT_EQ(DiagnosticsStatistics().InputCount(), 4);
    EXPECT_EQ(DiagnosticsStatistics().ActiveCount(), 1);
}

// A pen among fingers: its frames come from a device of their own, it never enters the touch
// figures, and it is counted and listed as a pen, its pressure, tilt, rotation and buttons kept
// for the pen's measures. A touch contact the digitizer is not confident of is a palm.
TEST_F(PointerChannelTest, APenAmongFingersIsKeptApart) {
    const POINT pen = ToScreen(800, 500);
    for (int i = 0; i < 30; ++i) {
        const POINTER_FLAGS finger = Phase(i, 30);
        POINTER_TOUCH_INFO palm = Finger(53, finger & ~POINTER_FLAG_PRIMARY, 200, 600);
        palm.pointerInfo.pointerFlags &= ~POINTER_FLAG_CONFIDENCE;
        faketouch::SendFrames(
            window, {At(i, {Finger(51, finger, 300, 300),
                            Finger(52, finger & ~POINTER_FLAG_PRIMARY, 500, 300), palm})});
        // Hovering, then touching from frame 5 to 25.
        POINTER_FLAGS penFlags = POINTER_FLAG_INRANGE | POINTER_FLAG_UPDATE;
        if (i == 5) {
            penFlags = POINTER_FLAG_INRANGE | POINTER_FLAG_INCONTACT | POINTER_FLAG_DOWN;
        } else if (i > 5 && i < 25) {
            penFlags = POINTER_FLAG_INRANGE | POINTER_FLAG_INCONTACT | POINTER_FLAG_UPDATE;
        } else if (i == 25) {
            penFlags = POINTER_FLAG_INRANGE | POINTER_FLAG_UP;
        }
        Frame penFrame;
        penFrame.id = 90 + i;
        penFrame.timeUs = kStartUs + i * kFrameUs + 3000;
        penFrame.pen = {faketouch::PenPointer(9, penFlags, pen.x + i, pen.y, 300 + i, -20, 15, 90,
                                              PEN_FLAG_BARREL)};
        faketouch::SendFrames(window, {penFrame});
    }
    const TouchStatistics& statistics = DiagnosticsStatistics();
    EXPECT_EQ(statistics.PeakContacts(), 2);
    EXPECT_EQ(statistics.PalmCount(), 1);
    EXPECT_EQ(Contact(9), nullptr);
    EXPECT_EQ(statistics.InputCount(), 90);
    ASSERT_EQ(penSamples.size(), 30u);
    for (const TouchSample& sample : touchSamples) {
        EXPECT_FALSE(sample.pen);
    }
    const TouchSample& touching = penSamples[10];
    EXPECT_TRUE(touching.pen);
    EXPECT_TRUE(touching.InContact());
    EXPECT_EQ(touching.pressure, 310u);
    EXPECT_EQ(touching.tiltX, -20);
    EXPECT_EQ(touching.tiltY, 15);
    EXPECT_EQ(touching.rotation, 90u);
    EXPECT_EQ(touching.penFlags, static_cast<uint32_t>(PenFlag::Barrel));
    EXPECT_EQ(touching.clientX, 810);
    EXPECT_TRUE(penSamples[2].InRange());
    EXPECT_FALSE(penSamples[2].InContact());

    const auto [report, csv] = Report(L"pen");
    EXPECT_NE(report.find("pen contacts 1"), std::string::npos) << report;
    // Its rate against the pen's bar, 133 Hz.
    EXPECT_NE(report.find("\r\n  #9 at 825, 500 px " + Mm(825, 500) +
                          " pen; 125.0 Hz mean, 125.0 Hz worst (bar \xE2\x89\xA5 133 Hz) FAIL\r\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\r\n  palm contacts 1\r\n"), std::string::npos);
    EXPECT_NE(csv.find(",9,pen," + std::to_string(pen.x + 10) + ".00,"), std::string::npos);
    EXPECT_NE(csv.find(",310,,90,-20,15,INRANGE|INCONTACT|UPDATE|BARREL\r\n"), std::string::npos)
        << csv.substr(0, 600);
}

// With the pointer messages flowing the picture is WM_TOUCH's alone, pixel for pixel.
TEST_F(PointerChannelTest, ThePicturesPixelsEqualThoseOfWmTouchAlone) {
    // Three fingers moving, one lifting halfway; the two others stay down.
    std::vector<Frame> frames;
    for (int i = 0; i < 40; ++i) {
        std::vector<POINTER_TOUCH_INFO> touch = {Finger(61, Phase(i, 100), 200 + 5 * i, 200),
                                                 Finger(62, Phase(i, 100), 400, 200 + 4 * i)};
        if (i < 20) {
            touch.push_back(Finger(63, Phase(i, 20), 700 - 3 * i, 500));
        }
        frames.push_back(At(i, touch));
    }
    // Now and then the window is late: three frames in one message.
    std::vector<std::vector<Frame>> deliveries;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (i % 7 == 3 && i + 2 < frames.size() &&
            frames[i].touch.size() == frames[i + 2].touch.size()) {
            deliveries.push_back({frames[i], frames[i + 1], frames[i + 2]});
            i += 2;
        } else {
            deliveries.push_back({frames[i]});
        }
    }
    const auto run = [&](bool pointer) {
        diagtest::LiftAllContacts(window);
        ResetDiagnostics();
        for (const std::vector<Frame>& delivery : deliveries) {
            if (pointer) {
                faketouch::SendFrames(window, delivery);
            } else {
                for (const Frame& frame : delivery) {
                    faketouch::SendFrameAsTouch(window, frame);
                }
            }
        }
        return diagtest::PaintedClient(window);
    };
    const wintest::Capture alone = run(false);
    const wintest::Capture both = run(true);
    EXPECT_TRUE(DiagnosticsPointerChannelFeeds());
    ASSERT_EQ(both.pixels.size(), alone.pixels.size());
    EXPECT_TRUE(both.pixels == alone.pixels);
    EXPECT_EQ(AppState.touchContacts[0].id, 61u);
    EXPECT_EQ(AppState.touchContacts[1].id, 62u);
    EXPECT_EQ(AppState.touchContacts[2].id, kFreeContactId);
}

// Millimetres from the digitizer's own extent where it reports one; the report lists the
// pointer devices. The HIMETRIC position gives the raw position between pixels.
TEST_F(PointerChannelTest, MillimetresFromTheDigitizersExtentAndTheDevicesListed) {
    const HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetMonitorInfoW(monitor, &info));
    const RECT display = info.rcMonitor;
    const LONG width = display.right - display.left;
    const LONG height = display.bottom - display.top;
    // 0.2 mm a pixel.
    const RECT extent{0, 0, width * 20, height * 20};
    POINTER_DEVICE_INFO touch{};
    touch.device = faketouch::kTouchDevice;
    touch.pointerDeviceType = POINTER_DEVICE_TYPE_TOUCH;
    touch.monitor = monitor;
    touch.maxActiveContacts = 10;
    lstrcpyW(touch.productString, L"Substitute Digitizer");
    POINTER_DEVICE_INFO pen{};
    pen.device = faketouch::kPenDevice;
    pen.pointerDeviceType = POINTER_DEVICE_TYPE_INTEGRATED_PEN;
    pen.monitor = monitor;
    pen.maxActiveContacts = 1;
    faketouch::SetPointerDevices({touch, pen});
    faketouch::SetPointerDeviceRects(faketouch::kTouchDevice, extent, display);
    SetDiagnosticsScale(std::nullopt);

    POINTER_TOUCH_INFO finger = Finger(71, kPointerDown, 400, 300);
    const POINT p = ToScreen(400, 300);
    // Half a pixel right of and a quarter below the whole pixel the system gives.
    finger.pointerInfo.ptHimetricLocationRaw = {(p.x - display.left) * 20 + 10,
                                                (p.y - display.top) * 20 + 5};
    faketouch::SendFrames(window, {At(0, {finger})});
    ASSERT_EQ(touchSamples.size(), 1u);
    EXPECT_DOUBLE_EQ(touchSamples[0].clientX, 400.5);
    EXPECT_DOUBLE_EQ(touchSamples[0].clientY, 300.25);
    EXPECT_EQ(DiagnosticsScale().source, ScaleSource::Digitizer);
    EXPECT_DOUBLE_EQ(DiagnosticsScale().mmPerPxX, 0.2);

    const std::string extentText =
        std::to_string(width / 5) + " x " + std::to_string(height / 5) + " mm";
    PressKey('I');
    EXPECT_TRUE(Has(ReadoutTexts(), "Millimeters from the digitizer's extent, " + extentText));
    PressKey('I');
    const auto [report, csv] = Report(L"devices");
    MONITORINFOEXW named{};
    named.cbSize = sizeof(named);
    GetMonitorInfoW(monitor, &named);
    std::string device;
    for (const wchar_t* c = named.szDevice; *c; ++c) {
        device += static_cast<char>(*c);
    }
    const std::string times = " \xC3\x97 ";
    for (const std::string& line : {
             "\r\n  GetPointerDevices: POINTER_DEVICE_TYPE_TOUCH \"Substitute Digitizer\", "
             "digitizer maximum 10, " +
                 device + " " + std::to_string(width) + times + std::to_string(height) +
                 " (0, 0); the digitizer's extent, " + std::to_string(width / 5) + times +
                 std::to_string(height / 5) + " mm\r\n",
             "\r\n  GetPointerDevices: POINTER_DEVICE_TYPE_INTEGRATED_PEN \"\", digitizer "
             "maximum 1, " +
                 device + "\r\n",
             "\r\n  Millimeters from the digitizer's extent, " + std::to_string(width / 5) + times +
                 std::to_string(height / 5) + " mm\r\n",
         }) {
        EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
    }
}

// A real digitizer's frames, as a recording of it gives them (ELAN, one finger up and down at
// about 112 Hz, its scans irregular), through the pointer channel with dwTime on the tick: the
// figures are the recording's own rates, to the microsecond.
TEST_F(PointerChannelTest, ARealDigitizersTimingThroughThePointerChannel) {
    const std::wstring recordings = wintest::ToWindowsPath(QUILLFERN_EVEMU_DIR);
    const std::optional<evemu::Recording> recording =
        evemu::Read(recordings + L"\\ELAN CANDO Windows7.desc",
                    recordings + L"\\ELAN CANDO Windows7.1-finger-drag-up-down.events");
    if (!recording) {
        GTEST_SKIP() << "no recordings at " << QUILLFERN_EVEMU_DIR;
    }
    RECT client{};
    GetClientRect(window, &client);
    int64_t longest = 0;
    int reports = 0;
    for (size_t i = 0; i < recording->frames.size(); ++i) {
        const evemu::Frame& scan = recording->frames[i];
        if (i > 0) {
            longest = std::max(longest, scan.timeUs - recording->frames[i - 1].timeUs);
        }
        Frame frame;
        frame.id = static_cast<UINT32>(100 + i);
        frame.timeUs = kStartUs + scan.timeUs;
        frame.timeMs = TickMs(frame.timeUs);
        for (const evemu::Contact& c : scan.contacts) {
            const int x = 100 + static_cast<int>(c.x * (client.right - 200) / recording->maxX);
            const int y = 100 + static_cast<int>(c.y * (client.bottom - 200) / recording->maxY);
            frame.touch.push_back(Finger(static_cast<UINT32>(80 + c.trackingId),
                                         c.down ? kPointerDown : (c.up ? kPointerUp : kPointerMove),
                                         x, y));
        }
        faketouch::SendFrames(window, {frame});
        reports += static_cast<int>(scan.contacts.size());
    }
    ASSERT_GT(recording->frames.size(), 300u);
    const TouchStatistics& statistics = DiagnosticsStatistics();
    EXPECT_EQ(statistics.InputCount(), reports);
    ASSERT_EQ(statistics.Finished().size(), 1u);
    const ContactFigures& finger = statistics.Finished().back();
    const int64_t span = recording->frames.back().timeUs - recording->frames.front().timeUs;
    EXPECT_EQ(finger.reportTimes, static_cast<int64_t>(recording->frames.size()));
    EXPECT_EQ(finger.longestGapUs, longest);
    EXPECT_NEAR(*finger.MeanRateHz(), (recording->frames.size() - 1) * 1e6 / (span + 1), 1e-6);
    EXPECT_NEAR(*finger.WorstRateHz(), 1e6 / static_cast<double>(longest), 1e-9);
    EXPECT_EQ(DiagnosticsStatistics().LongestFrameGap()->us, longest);
}

} // namespace
