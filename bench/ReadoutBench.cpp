// Times the touch frame of ten moving contacts with the touch figures' readout on against the
// same frames with it off, at 1920 x 1080 and 3840 x 2160 in one run. A frame is what the main
// window does for one touch message: WM_TOUCH through the substitute touch source, with the
// figures fed as the window procedure feeds them, then the WM_PAINT that follows. Every contact
// moves each frame and reports its time and size, so the figures change every frame. The
// diagnostics' clock steps 8 ms a frame, as the reports of a 125 Hz digitizer come: while
// contacts only move the readout's text is built again every 50 ms of it, so one frame in
// seven draws the moved lines. Blocks of the two sides alternate. Targets: at 3840 x 2160 under 2 ms per frame and at most 3x the
// frame with the readout off; at 1920 x 1080 at most 2x.
// Then the two input channels into the figures through the main window's procedure, messages
// from the substitute touch source: ten moving contacts as pointer messages whose history holds
// four frames (one message per contact, each reading the four frames of all ten), against the
// same contacts as WM_TOUCH messages of ten inputs, at 1920 x 1080; ms per message, blocks
// alternating. Target: pointer / WM_TOUCH at most 1.2.
// Run under Wine in a display of at least 3840 x 2160 (e.g. Xvfb :77 -screen 0 3840x2160x24).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/MainWindow.h"
#include "bench/BenchSupport.h"
#include "diagnostics/win32/TouchDiagnostics.h"
#include "lang/win32/ArchiveLoad.h"
#include "platform/AppState.h"
#include "tests/support/FakeTouch.h"
#include "tests/support/TouchFrameWindow.h"
#include "touch/win32/TouchPaint.h"

namespace {

using bench::Median;
using bench::TimeBlock;

// One report of each of ten contacts spread over the window, each up to 24 pixels off its place
// and back, 3 pixels a frame, 8 ms apart with a contact size.
std::vector<TOUCHINPUT> MovingTen(HWND window, int width, int height, int frame) {
    const int phase = frame % 16;
    const int offset = 3 * (phase < 8 ? phase : 16 - phase);
    std::vector<TOUCHINPUT> inputs;
    for (int i = 0; i < kContactSlots; ++i) {
        POINT p{width / 6 * (1 + i % 5) - 150 + (i % 2 ? offset : -offset),
                height / 3 * (1 + i / 5) + (i % 3 ? offset : 0)};
        ClientToScreen(window, &p);
        TOUCHINPUT in =
            frame ? faketouch::Move(100 + i, p.x, p.y) : faketouch::Down(100 + i, p.x, p.y);
        in = faketouch::WithTime(in, 5000 + static_cast<DWORD>(frame) * 8);
        in = faketouch::WithContactSize(in, 900, 1100);
        if (i == 0) {
            in = faketouch::WithFlags(in, TOUCHEVENTF_PRIMARY);
        }
        inputs.push_back(in);
    }
    return inputs;
}

struct Result {
    double offMs = 0;
    double onMs = 0;
};

Result Measure(HINSTANCE instance, int width, int height, int blocks, int frames) {
    const HWND window = bench::OpenWindow(instance, L"QuillfernReadoutBench", width, height);
    if (!window) {
        return {};
    }
    ResetDiagnostics();
    ResetContacts(AppState.touchContacts);
    faketouch::Reset();
    int frame = 0;
    int64_t clockUs = 10'000'000;
    SetDiagnosticsClock([&clockUs] { return clockUs; });
    const auto moving = [&] {
        clockUs += 8000;
        faketouch::SendTouch(window, MovingTen(window, width, height, frame++));
        UpdateWindow(window);
    };
    // The toggle repaints the whole window: its frame is not timed.
    const auto readout = [&](bool on) {
        if (DiagnosticsReadoutOn() != on) {
            ToggleDiagnosticsReadout(window);
        }
        moving();
    };
    // A second of reports first, so that every contact shows its rate, size and jitter lines.
    for (int i = 0; i < 130; ++i) {
        readout(i % 2 == 0);
    }
    std::vector<double> onTimes;
    std::vector<double> offTimes;
    for (int block = 0; block < blocks; ++block) {
        readout(false);
        offTimes.push_back(TimeBlock(frames, moving));
        readout(true);
        onTimes.push_back(TimeBlock(frames, moving));
    }
    readout(false);
    KillTimer(window, kDiagnosticsTimerId);
    KillTimer(window, kReadoutCatchUpTimerId);
    SetDiagnosticsClock(nullptr);
    Result r{Median(offTimes), Median(onTimes)};
    std::printf("%4d x %4d  readout off %6.3f ms (fastest %6.3f)  on %6.3f ms (fastest %6.3f)  "
                "on / off %4.2f\n",
                width, height, r.offMs, *std::min_element(offTimes.begin(), offTimes.end()), r.onMs,
                *std::min_element(onTimes.begin(), onTimes.end()), r.onMs / r.offMs);
    ResetContacts(AppState.touchContacts);
    DestroyWindow(window);
    return r;
}

constexpr int kHistory = 4; // frames per pointer message
constexpr int kMessagesPerBlock = 40;

// Contact i's place in frame n: a slow stroke with a wobble, on the screen.
POINT ContactAt(int i, int n, int width, int height) {
    return {width / 6 * (1 + i % 5) - 150 + n % 200 + (n % 3), height / 3 * (1 + i / 5) + n % 2};
}

// Digitizer frame n of the ten contacts.
faketouch::Frame TenContactFrame(int n, int width, int height) {
    faketouch::Frame frame;
    frame.id = 1000 + static_cast<UINT32>(n);
    frame.timeUs = 1'000'000 + n * 8000LL;
    frame.timeMs = static_cast<DWORD>(1000 + n * 8);
    for (int i = 0; i < kContactSlots; ++i) {
        const POINT p = ContactAt(i, n, width, height);
        POINTER_FLAGS flags = n == 0 ? faketouch::kPointerDown : faketouch::kPointerMove;
        if (i == 0) {
            flags |= POINTER_FLAG_PRIMARY;
        }
        POINTER_TOUCH_INFO contact = faketouch::TouchPointer(100 + i, flags, p.x, p.y);
        contact.touchMask = TOUCH_MASK_CONTACTAREA | TOUCH_MASK_PRESSURE;
        contact.rcContactRaw = {p.x - 4, p.y - 5, p.x + 5, p.y + 6};
        contact.pressure = 500;
        frame.touch.push_back(contact);
    }
    return frame;
}

// One WM_TOUCH message of the ten contacts of frame n, as the window gets it from either
// channel.
void SendTouchFrame(HWND window, int n, int width, int height) {
    faketouch::SendFrameAsTouch(window, TenContactFrame(n, width, height));
}

// The pointer messages of a window four frames late: one per contact, each with the history of
// the four frames n .. n + 3.
void SendPointerMessages(HWND window, int n, int width, int height) {
    std::vector<faketouch::Frame> history;
    for (int k = 0; k < kHistory; ++k) {
        history.push_back(TenContactFrame(n + k, width, height));
    }
    for (int i = 0; i < kContactSlots; ++i) {
        faketouch::SendPointer(window, WM_POINTERUPDATE, 100 + i, history);
    }
}

// The two channels into the figures, through the main window's procedure.
void CompareChannels(int width, int height) {
    RegisterMainWindowClass();
    const HWND window = CreateMainWindow();
    RECT client{};
    GetClientRect(window, &client);
    // Full screen: the client area covers the screen, its border just beyond it.
    if (!window || client.right < width || client.bottom < height) {
        std::printf("channels: no main window of %d x %d (client %ld x %ld)\n", width, height,
                    client.right, client.bottom);
        return;
    }
    // Each side from a fresh session with its contacts down and measured a second, so that
    // every block measures moves.
    int n = 0;
    const auto warmTouch = [&] {
        ResetDiagnostics();
        ResetContacts(AppState.touchContacts);
        for (n = 0; n < 130; ++n) {
            SendTouchFrame(window, n, width, height);
        }
    };
    const auto warmPointer = [&] {
        ResetDiagnostics();
        ResetContacts(AppState.touchContacts);
        faketouch::SendFrames(window, {TenContactFrame(0, width, height)});
        for (n = 1; n < 130; n += kHistory) {
            SendPointerMessages(window, n, width, height);
        }
    };
    std::vector<double> touchTimes;
    std::vector<double> pointerTimes;
    std::vector<double> scanTimes;
    double pointerInputs = 0; // measured per pointer message, as a check that they were
    for (int block = 0; block < 21; ++block) {
        warmTouch();
        touchTimes.push_back(bench::TimeBlock(kMessagesPerBlock,
                                              [&] { SendTouchFrame(window, n++, width, height); }));
        warmPointer();
        const int64_t inputsBefore = DiagnosticsStatistics().InputCount();
        // Ten messages a round.
        pointerTimes.push_back(bench::TimeBlock(kMessagesPerBlock / kContactSlots,
                                                [&] {
                                                    SendPointerMessages(window, n, width, height);
                                                    n += kHistory;
                                                }) /
                               kContactSlots);
        pointerInputs = static_cast<double>(DiagnosticsStatistics().InputCount() - inputsBefore) /
                        kMessagesPerBlock;
        // For information: what the window handles for four frames of ten contacts with the
        // pointer channel on: the ten messages and the WM_TOUCH made of them (table only).
        scanTimes.push_back(bench::TimeBlock(kMessagesPerBlock / kContactSlots, [&] {
            SendPointerMessages(window, n, width, height);
            n += kHistory;
            SendTouchFrame(window, n - 1, width, height);
        }));
    }
    if (!DiagnosticsPointerChannelFeeds()) {
        std::printf("channels: the pointer channel did not feed the figures\n");
    }
    const double touchMs = bench::Median(touchTimes);
    const double pointerMs = bench::Median(pointerTimes);
    const double ratio = pointerMs / touchMs;
    std::printf("channels, ten contacts at %d x %d, ms per message, median of 21 alternating "
                "blocks of %d messages (through the main window's procedure):\n",
                width, height, kMessagesPerBlock);
    std::printf("WM_TOUCH %6.4f ms (10 inputs into the figures and the table)  pointer %6.4f ms "
                "(history of %d frames of 10 contacts, %.1f inputs measured a message)  ratio "
                "%4.2f  %s\n",
                touchMs, pointerMs, kHistory, pointerInputs, ratio,
                ratio <= 1.2 ? "target <= 1.2 met" : "target <= 1.2 MISSED");
    std::printf("for information: four frames of ten contacts with the pointer channel on "
                "(10 pointer messages and the WM_TOUCH for the table) %6.4f ms, %6.4f ms per "
                "frame measured\n",
                bench::Median(scanTimes), bench::Median(scanTimes) / kHistory);
    DestroyWindow(window);
}

} // namespace

int main() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    AppState.instance = instance;
    if (!LoadLanguageArchive()) {
        std::printf("no language archive\n");
        return 1;
    }
    bench::RegisterWindowClass(instance, L"QuillfernReadoutBench", touchframe::WindowProc);
    SetDiagnosticsScale(ScaleFromDpi(141, 141));
    SetTouchFrameOverlay(&DiagnosticsReadoutOverlay);
    std::printf("ten moving contacts, one WM_TOUCH + WM_PAINT per frame; ms per frame, median of "
                "alternating blocks\n");
    const Result small = Measure(instance, 1920, 1080, 21, 20);
    const Result large = Measure(instance, 3840, 2160, 21, 10);
    if (small.offMs <= 0 || large.offMs <= 0) {
        return 1;
    }
    const double smallRatio = small.onMs / small.offMs;
    const double largeRatio = large.onMs / large.offMs;
    std::printf("1920 x 1080: on / off %4.2f, target <= 2: %s\n", smallRatio,
                smallRatio <= 2 ? "met" : "MISSED");
    std::printf("3840 x 2160: on %6.3f ms, target < 2 ms: %s; on / off %4.2f, target <= 3: %s\n",
                large.onMs, large.onMs < 2 ? "met" : "MISSED", largeRatio,
                largeRatio <= 3 ? "met" : "MISSED");
    CompareChannels(1920, 1080);
    return 0;
}
