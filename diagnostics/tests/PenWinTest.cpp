// The pen's figures in the real main window of this process: the substitute touch source
// delivers a pen's pointer frames (PT_PEN) with pressure, tilt, rotation and buttons, the
// figures show on screen with their verdicts, and the report has them too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "diagnostics/tests/DiagnosticsTestSupport.h"
#include "diagnostics/tests/DiagnosticsWinTestSupport.h"
#include "diagnostics/win32/CheckDrawing.h"
#include "diagnostics/win32/GuidedChecks.h"
#include "diagnostics/win32/ReadoutDrawing.h"
#include "diagnostics/win32/TouchDiagnostics.h"
#include "platform/AppState.h"
#include "tests/support/FakeTouch.h"
#include "tests/support/WinTestSupport.h"
#include "touch/win32/TouchPaint.h"

namespace {

using diagtest::AsCaptured;
using diagtest::PressKey;
using faketouch::Frame;
using wintest::Capture;
using wintest::PumpMessages;

// 0.1 mm per pixel: figures in mm are the pixels divided by ten.
const PhysicalScale kScale = ScaleFromDpi(254, 254);
constexpr POINTER_FLAGS kHover = POINTER_FLAG_INRANGE | POINTER_FLAG_UPDATE;
constexpr POINTER_FLAGS kDown =
    POINTER_FLAG_INRANGE | POINTER_FLAG_INCONTACT | POINTER_FLAG_DOWN | POINTER_FLAG_PRIMARY;
constexpr POINTER_FLAGS kMove = POINTER_FLAG_INRANGE | POINTER_FLAG_INCONTACT | POINTER_FLAG_UPDATE;
constexpr POINTER_FLAGS kUp = POINTER_FLAG_INRANGE | POINTER_FLAG_UP;
constexpr UINT32 kPenId = 9;
// UTF-8 of the bars' signs as the report has them.
const std::string kAtLeast = "\xE2\x89\xA5";
const std::string kAtMost = "\xE2\x89\xA4";
const std::string kDegree = "\xC2\xB0";

// One report of the pen, at the client area's (x, y).
struct PenReport {
    double x;
    double y;
    POINTER_FLAGS flags;
    UINT32 pressure = 0;
    INT32 tiltX = 0;
    INT32 tiltY = 0;
    UINT32 rotation = 0;
    PEN_FLAGS penFlags = 0;
};

class PenTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { diagtest::OpenSuiteWindow(&window, &folder, L"penfigures"); }

    void SetUp() override {
        ASSERT_NE(window, nullptr);
        ResetGuidedChecksForTests(window);
        // The arrival clock follows the frames: they come far faster than a digitizer sends them.
        nowUs = 50'000;
        SetDiagnosticsClock([] { return nowUs; });
        diagtest::StartDiagnosticsSession(window, kScale, folder, &opened);
        RECT client{};
        GetClientRect(window, &client);
        width = client.right;
        height = client.bottom;
    }

    void TearDown() override {
        if (DiagnosticsReadoutOn()) {
            ToggleDiagnosticsReadout(window);
        }
        ResetGuidedChecksForTests(window);
        diagtest::LiftAllContacts(window);
        SetDiagnosticsClock(nullptr);
        PumpMessages(20);
    }

    // One digitizer frame of the pen, periodUs after the last, touch fingers beside it when given.
    static void Send(const PenReport& r, int64_t periodUs = 5000,
                     std::vector<POINTER_TOUCH_INFO> fingers = {}) {
        nowUs += periodUs;
        POINT p{static_cast<LONG>(std::lround(r.x)), static_cast<LONG>(std::lround(r.y))};
        ClientToScreen(window, &p);
        Frame pen;
        pen.id = ++frameId;
        pen.timeUs = nowUs;
        pen.timeMs = static_cast<DWORD>(nowUs / 1000);
        pen.pen = {faketouch::PenPointer(kPenId, r.flags, p.x, p.y, r.pressure, r.tiltX, r.tiltY,
                                         r.rotation, r.penFlags)};
        faketouch::SendFrames(window, {pen});
        if (!fingers.empty()) {
            Frame touch;
            touch.id = ++frameId;
            touch.timeUs = nowUs + 1000;
            touch.timeMs = static_cast<DWORD>(touch.timeUs / 1000);
            touch.touch = std::move(fingers);
            faketouch::SendFrames(window, {touch});
        }
    }
    // A touch-down, reports of pressure(i) every periodUs and a lift at pressure 0.
    static void Press(double x, double y, int reports, const std::function<UINT32(int)>& pressure,
                      PenReport values = {}, int64_t periodUs = 5000) {
        for (int i = 0; i < reports; ++i) {
            values.x = x;
            values.y = y;
            values.flags = i == 0 ? kDown : kMove;
            values.pressure = pressure(i);
            Send(values, periodUs);
        }
        values.flags = kUp;
        values.pressure = 0;
        Send(values, periodUs);
    }
    static void Hover(double x, double y, int reports, double wobblePx = 0) {
        for (int i = 0; i < reports; ++i) {
            Send({x + (i % 2 ? wobblePx : 0), y, kHover});
        }
    }

    static std::vector<std::string> ReadoutTexts() {
        return diagtest::LineTexts(CurrentDiagnosticsReadout(width, height).lines);
    }
    static std::string Joined(const std::vector<std::string>& texts) {
        std::string all;
        for (const std::string& text : texts) {
            all += text + "\n";
        }
        return all;
    }
    static bool Has(const std::vector<std::string>& texts, const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // The window as painted once the figures of now are due, 150 ms on unless the reports went on.
    static Capture Painted(int64_t laterUs = 150'000) {
        nowUs += laterUs;
        RefreshTouchFrame(window);
        return diagtest::PaintedClient(window);
    }
    // Red pixels of the readout's line whose text starts so, in the picture.
    static int RedInLine(const Capture& picture, const std::string& start) {
        for (const ReadoutLine& line : CurrentDiagnosticsReadout(width, height).lines) {
            if (diagtest::Narrow(line.Text()).rfind(start, 0) == 0) {
                const RECT row{0, line.y, width, line.y + 16};
                return diagtest::CountPixels(
                    picture, row, [](uint32_t p) { return p == AsCaptured(kReadoutBadColour); });
            }
        }
        ADD_FAILURE() << "no line " << start;
        return -1;
    }
    static int Yellow(const Capture& picture, RECT r) {
        return diagtest::CountPixels(picture, r,
                                     [](uint32_t p) { return p == AsCaptured(kPenMarkColour); });
    }

    // The report's text.
    static std::string Report() {
        const std::optional<std::wstring> path = WriteDiagnosticsReport(window);
        return path ? wintest::ReadFileBytes(*path).value_or("") : "";
    }
    static bool Lists(const std::string& report, const std::string& line) {
        return report.find("\r\n  " + line + "\r\n") != std::string::npos;
    }
    static std::string Mm(double px) {
        char text[32];
        snprintf(text, sizeof(text), "%.1f", px / 10);
        return text;
    }
    static std::string Place(double x, double y) {
        POINT origin{0, 0};
        ClientToScreen(window, &origin);
        return std::to_string(static_cast<int>(x)) + ", " + std::to_string(static_cast<int>(y)) +
               " px (" + Mm(origin.x + x) + ", " + Mm(origin.y + y) + " mm) pen";
    }

    static HWND window;
    static std::wstring folder;
    static std::vector<std::wstring> opened;
    static int64_t nowUs;
    static UINT32 frameId;
    static int width;
    static int height;
};

HWND PenTest::window = nullptr;
std::wstring PenTest::folder;
std::vector<std::wstring> PenTest::opened;
int64_t PenTest::nowUs = 0;
UINT32 PenTest::frameId = 100;
int PenTest::width = 0;
int PenTest::height = 0;

// A pen that only hovers: a hollow cross-hair where it hovers, its hover jitter judged, every
// figure of a contact NOT TESTED, and its tip named as never in contact.
TEST_F(PenTest, APenHovering) {
    ToggleDiagnosticsReadout(window);
    Hover(800, 400, 600, 2); // 3 s at 200 Hz, 0.2 mm back and forth
    const Capture picture = Painted();
    const std::vector<std::string> texts = ReadoutTexts();
    EXPECT_TRUE(Has(texts, "#9 at " + Place(802, 400) + ": hovering")) << texts.front();
    EXPECT_TRUE(Has(texts, "the tip never reported contact: hover only"));
    EXPECT_TRUE(Has(texts, "in contact: jitter - mm (bar <= 0.3 mm) NOT TESTED   "
                           "hovering: jitter 0.10 mm (bar <= 0.5 mm) PASS"));
    EXPECT_TRUE(Has(texts, "- Hz mean, - Hz worst (bar >= 133 Hz) NOT TESTED"));
    EXPECT_EQ(RedInLine(picture, "in contact: jitter"), 0);
    // The cross-hair's arms, its ring hollow.
    EXPECT_EQ(picture.At(802 - kPenMarkArm + 1, 400), AsCaptured(kPenMarkColour));
    EXPECT_EQ(picture.At(802, 400 + kPenMarkArm - 1), AsCaptured(kPenMarkColour));
    EXPECT_NE(picture.At(804, 402), AsCaptured(kPenMarkColour));
    // The touch figures never saw it.
    EXPECT_EQ(DiagnosticsStatistics().InputCount(), 0);

    const std::string report = Report();
    EXPECT_NE(report.find("\r\n\r\nPen\r\n"), std::string::npos) << report;
    EXPECT_TRUE(Lists(report, "hover seen"));
    EXPECT_TRUE(Lists(report, "the tip never reported contact: hover only"));
    EXPECT_TRUE(Lists(report, "hovering: jitter 0.10 mm (bar " + kAtMost + " 0.5 mm) PASS"));
    EXPECT_TRUE(Lists(report, "in contact: jitter - mm (bar " + kAtMost + " 0.3 mm) NOT TESTED"));
    EXPECT_TRUE(Lists(report, "back to 0 at lift: 0 of 0 NOT TESTED")) << report;

    // Silent half a second: out of range, the cross-hair gone.
    nowUs += 600'000;
    const Capture gone = Painted();
    EXPECT_EQ(Yellow(gone, RECT{760, 360, 840, 440}), 0);
    EXPECT_TRUE(Has(ReadoutTexts(), "#9 at " + Place(802, 400) + ": out of range"));
}

// Touching with the pressure rising in steps of 40 every 150 ms: every level reached, the rise
// smooth, back to 0 at the lift; the cross-hair filled and the larger the harder.
TEST_F(PenTest, TouchingWithPressureRisingInSteps) {
    ToggleDiagnosticsReadout(window);
    Hover(600, 300, 40);
    for (int i = 0; i < 800; ++i) {
        Send({600, 300, i == 0 ? kDown : kMove, static_cast<UINT32>(40 * std::min(i / 30, 25))});
    }
    // The pen still reporting while the picture is taken: no gap in its reports.
    const Capture pressing = Painted(0);
    // 1000 of 1024: the arms nearly their longest, the ring filled.
    const int arm = kPenMarkArm + (kPenMarkMaxArm - kPenMarkArm) * 1000 / 1024;
    EXPECT_EQ(pressing.At(600 + arm - 1, 300), AsCaptured(kPenMarkColour));
    EXPECT_EQ(pressing.At(600 + 3, 300 + 3), AsCaptured(kPenMarkColour));
    Send({600, 300, kUp, 0});
    const Capture lifted = Painted();
    const std::vector<std::string> texts = ReadoutTexts();
    EXPECT_TRUE(Has(texts, "#9 at " + Place(600, 300) + ": hovering"));
    EXPECT_TRUE(Has(texts, "pressure 0 (0...1000), tiltX 0deg, tiltY 0deg, rotation 0deg   "
                           "hover seen"));
    const std::string sweep =
        "pressure sweep: 26 levels, rose slowly over 98 %, largest step 3.9 % (bar <= 5 %) PASS";
    EXPECT_TRUE(Has(texts, sweep)) << Joined(texts);
    EXPECT_TRUE(Has(texts, "back to 0 at lift: 1 of 1 PASS"));
    EXPECT_TRUE(Has(texts, "#9: 200.0 Hz mean, 200.0 Hz worst (bar >= 133 Hz) PASS"));
    EXPECT_TRUE(Has(texts, "in contact: jitter 0.00 mm (bar <= 0.3 mm) PASS   "
                           "hovering: jitter - mm (bar <= 0.5 mm) NOT TESTED"));
    EXPECT_TRUE(Has(texts, "Press the tip slowly from light to hard (about 5 s), then lift"));
    EXPECT_EQ(RedInLine(lifted, "pressure sweep"), 0);
    // Hovering again, the cross-hair is hollow and small.
    EXPECT_NE(lifted.At(600 + 2, 300 + 2), AsCaptured(kPenMarkColour));
    EXPECT_EQ(Yellow(lifted, RECT{600 + kPenMarkArm + 3, 290, 600 + arm, 310}), 0);

    const std::string report = Report();
    EXPECT_TRUE(Lists(report, "pressure 0\xE2\x80\xA6"
                              "1000 (0\xE2\x80\xA6"
                              "1000), tiltX 0" +
                                  kDegree + ", tiltY 0" + kDegree + ", rotation 0" + kDegree))
        << report;
    EXPECT_TRUE(
        Lists(report, "pressure sweep: 26 levels, rose slowly over 98 %, largest step 3.9 % "
                      "(bar " +
                          kAtMost + " 5 %) PASS"));
    EXPECT_TRUE(Lists(report, "back to 0 at lift: 1 of 1 PASS"));
    EXPECT_TRUE(
        Lists(report, "#9: 200.0 Hz mean, 200.0 Hz worst (bar " + kAtLeast + " 133 Hz) PASS"));
}

// A pressure stuck at one level through a second and a half of contact fails the sweep, on
// screen in red and in the report; steps of 80 while it rose slowly fail it as well.
TEST_F(PenTest, AStuckPressureLevel) {
    ToggleDiagnosticsReadout(window);
    Press(500, 350, 300, [](int) { return 512u; });
    const Capture picture = Painted();
    const std::string stuck = "pressure sweep: 1 levels, rose slowly over 0 %, largest step 0.0 %; "
                              "stuck at 512 (bar <= 5 %) FAIL";
    EXPECT_TRUE(Has(ReadoutTexts(), stuck));
    EXPECT_GT(RedInLine(picture, "pressure sweep"), 50);
    const std::string report = Report();
    EXPECT_TRUE(Lists(report, "pressure sweep: 1 levels, rose slowly over 0 %, largest step 0.0 %; "
                              "stuck at 512 (bar " +
                                  kAtMost + " 5 %) FAIL"))
        << report;

    ResetDiagnostics();
    Press(500, 350, 400, [](int i) { return static_cast<UINT32>(80 * std::min(i / 30, 12)); });
    EXPECT_TRUE(Has(ReadoutTexts(), "pressure sweep: 13 levels, rose slowly over 94 %, largest "
                                    "step 7.8 % (bar <= 5 %) FAIL"));
}

// Tilt, rotation and the barrel button as the pen reports them, by the system's names; the
// eraser end and the inverted pen likewise.
TEST_F(PenTest, TiltAndBarrel) {
    ToggleDiagnosticsReadout(window);
    PenReport tilted{700, 300, kHover, 0, -30, 45, 270, PEN_FLAG_BARREL};
    Send(tilted);
    Press(
        700, 300, 40, [](int i) { return 300u + i; }, tilted);
    tilted.flags = kHover;
    Send(tilted);
    Painted();
    std::vector<std::string> texts = ReadoutTexts();
    EXPECT_TRUE(Has(texts, "#9 at " + Place(700, 300) + ": hovering, BARREL"));
    EXPECT_TRUE(Has(texts, "pressure 0 (300...339), tiltX -30deg, tiltY 45deg, rotation 270deg   "
                           "hover seen"));
    PenReport erasing{700, 300, kHover, 0, 10, -5, 90, PEN_FLAG_ERASER | PEN_FLAG_INVERTED};
    Send(erasing);
    EXPECT_TRUE(Has(ReadoutTexts(), "#9 at " + Place(700, 300) + ": hovering, INVERTED|ERASER"));

    const std::string report = Report();
    EXPECT_TRUE(Lists(report, "pressure 0\xE2\x80\xA6"
                              "339 (300\xE2\x80\xA6"
                              "339), tiltX -30\xE2\x80\xA6"
                              "10" +
                                  kDegree +
                                  ", tiltY -5\xE2\x80\xA6"
                                  "45" +
                                  kDegree +
                                  ", rotation 90\xE2\x80\xA6"
                                  "270" +
                                  kDegree))
        << report;
    EXPECT_TRUE(Lists(report, "BARREL|INVERTED|ERASER"));
}

// A pen on the accuracy targets: 0.4 mm off passes the pen's 0.5 mm, 0.6 mm off fails it, where
// it hovered just before each touch is judged against 1 mm; on screen and in the report.
TEST_F(PenTest, APenLanding04And06MmOffTheAccuracyTargets) {
    PressKey('A');
    ASSERT_EQ(ShownGuidedCheck(), GuidedCheck::Accuracy);
    const AccuracyCheck layout = CurrentAccuracyCheck();
    // Right of each target: 0.4 mm, 0.6 mm, then 0.2 mm; hovering 0.3 mm right of it, but 1.5 mm
    // before the third.
    const double offsetsPx[] = {4, 6, 2};
    for (int i = 0; i < AccuracyCheck::kTargetCount; ++i) {
        const AccuracyTarget& target = layout.Targets()[i];
        const double dx = offsetsPx[std::min(i, 2)];
        const double hover = i == 2 ? 15 : 3;
        Hover(target.x - 40, target.y, 5);
        Hover(target.x + hover, target.y, 1);
        Press(target.x + dx, target.y, 40, [](int) { return 400u; });
        Hover(target.x + dx, target.y, 2);
    }
    const AccuracyCheck& check = CurrentAccuracyCheck();
    ASSERT_TRUE(check.Done());
    EXPECT_TRUE(check.Landings()[0].withinBar);
    EXPECT_FALSE(check.Landings()[1].withinBar);
    ASSERT_TRUE(check.Landings()[2].hover);
    EXPECT_FALSE(check.Landings()[2].hover->withinBar);
    EXPECT_FALSE(check.Summary().pass);

    const Capture result = diagtest::PaintedClient(window);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The arrow leaves the target toward the landing, green within the bar, red beyond.
        const AccuracyTarget& target = layout.Targets()[i];
        const RECT around{static_cast<LONG>(target.x) + 16, static_cast<LONG>(target.y) - 2,
                          static_cast<LONG>(target.x) + 21, static_cast<LONG>(target.y) + 3};
        const COLORREF colour = i == 0 ? CheckColour::WithinBar : CheckColour::BeyondBar;
        EXPECT_GT(diagtest::CountPixels(result, around,
                                        [&](uint32_t p) { return p == AsCaptured(colour); }),
                  0);
    }
    const std::string report = Report();
    EXPECT_NE(report.find("\r\n\r\nAccuracy check: FAIL\r\n"), std::string::npos) << report;
    const auto line = [&](int i, double dx, double hover, const char* verdict,
                          const char* hoverVerdict) {
        const AccuracyTarget& t = layout.Targets()[i];
        char text[400];
        snprintf(text, sizeof(text),
                 "Target %d at %.2f, %.2f mm: landed at %.2f, %.2f mm, offset (+%.2f, 0.00) mm = "
                 "%.2f mm (bar 0.50 mm) %s; pen, hovering %.2f, %.2f mm: %.2f mm (bar 1.00 mm) %s",
                 i + 1, t.x / 10, t.y / 10, (t.x + dx) / 10, t.y / 10, dx / 10, dx / 10, verdict,
                 (t.x + hover) / 10, t.y / 10, hover / 10, hoverVerdict);
        return std::string(text);
    };
    EXPECT_TRUE(Lists(report, line(0, 4, 3, "PASS", "PASS"))) << line(0, 4, 3, "PASS", "PASS");
    EXPECT_TRUE(Lists(report, line(1, 6, 3, "FAIL", "PASS"))) << report;
    EXPECT_TRUE(Lists(report, line(2, 2, 15, "PASS", "FAIL"))) << report;
    // The pen's contacts stayed out of the touch figures.
    EXPECT_EQ(DiagnosticsStatistics().InputCount(), 0);
}

// A pen and fingers at once: the fingers' figures count no pen, the pen's block counts no finger,
// and every frame drawn where it changed is the whole picture, circles, lines and cross-hair.
TEST_F(PenTest, APenAndFingersAtOnce) {
    ToggleDiagnosticsReadout(window);
    const auto finger = [](UINT32 id, POINTER_FLAGS flags, int x, int y) {
        POINT p{x, y};
        ClientToScreen(window, &p);
        return faketouch::TouchPointer(id, flags, p.x, p.y);
    };
    Capture incremental;
    for (int i = 0; i < 120; ++i) {
        const POINTER_FLAGS f = i == 0 ? faketouch::kPointerDown : faketouch::kPointerMove;
        Send({900.0 - i, 250.0 + i,
              i < 20    ? kHover
              : i == 20 ? kDown
                        : kMove,
              10u * i},
             5000,
             {finger(31, f | (i == 0 ? POINTER_FLAG_PRIMARY : 0), 300 + i, 400),
              finger(32, f, 500, 450 - i)});
        if (i % 30 == 29) {
            incremental = diagtest::PaintedClient(window);
        }
    }
    const TouchStatistics& statistics = DiagnosticsStatistics();
    EXPECT_EQ(statistics.PeakContacts(), 2);
    EXPECT_EQ(statistics.ActiveCount(), 2);
    const std::vector<std::string> texts = ReadoutTexts();
    EXPECT_TRUE(Has(texts, "#9 at " + Place(781, 369) + ": in contact"));
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].rfind("Contacts: 2   peak 2 ", 0), 0u) << texts[0];
    // The frame drawn where it changed equals the one composed whole.
    RedrawTouchFrameInFull(window);
    const Capture whole = diagtest::PaintedClient(window);
    ASSERT_EQ(incremental.pixels.size(), whole.pixels.size());
    EXPECT_TRUE(incremental.pixels == whole.pixels);
    EXPECT_GT(Yellow(whole, RECT{740, 330, 820, 410}), 40);
    EXPECT_EQ(whole.At(419, 400), AsCaptured(AppState.touchContacts[0].colour));

    const std::string report = Report();
    EXPECT_TRUE(
        Lists(report, "#9: 200.0 Hz mean, 200.0 Hz worst (bar " + kAtLeast + " 133 Hz) PASS"))
        << report;
    EXPECT_EQ(report.find("#9 at", report.find("\r\nContacts\r\n")),
              report.find("#9 at 781, 369 px"));
}

// A late window reads the fingers' three coalesced frames in one message before the pen's frames
// made between them: each device's frames keep their own times, so neither reads a gap longer
// than its own 5 ms.
TEST_F(PenTest, FingersReadLateBeforeThePensFrames) {
    ToggleDiagnosticsReadout(window);
    std::vector<Frame> fingers;
    std::vector<Frame> pens;
    for (int i = 0; i < 120; ++i) {
        nowUs += 5000;
        POINT p{400, 300};
        ClientToScreen(window, &p);
        Frame touch;
        touch.id = ++frameId;
        touch.timeUs = nowUs;
        touch.timeMs = static_cast<DWORD>(nowUs / 1000);
        touch.touch = {faketouch::TouchPointer(
            41, (i == 0 ? faketouch::kPointerDown : faketouch::kPointerMove) | POINTER_FLAG_PRIMARY,
            p.x, p.y)};
        fingers.push_back(touch);
        Frame pen;
        pen.id = ++frameId;
        pen.timeUs = nowUs + 2500;
        pen.timeMs = static_cast<DWORD>(pen.timeUs / 1000);
        pen.pen = {
            faketouch::PenPointer(kPenId, i == 0 ? kDown : kMove, p.x + 300, p.y, 500, 0, 0, 0, 0)};
        pens.push_back(pen);
        if (fingers.size() == 3) {
            faketouch::SendFrames(window, fingers);
            for (const Frame& frame : pens) {
                faketouch::SendFrames(window, {frame});
            }
            fingers.clear();
            pens.clear();
        }
    }
    const std::vector<ContactFigures> active = DiagnosticsStatistics().Active();
    ASSERT_EQ(active.size(), 1u);
    ASSERT_TRUE(active[0].WorstRateHz());
    EXPECT_NEAR(*active[0].WorstRateHz(), 200.0, 0.1);
    EXPECT_TRUE(Has(ReadoutTexts(), "#9: 200.0 Hz mean, 200.0 Hz worst (bar >= 133 Hz) PASS"))
        << Joined(ReadoutTexts());
}

} // namespace
