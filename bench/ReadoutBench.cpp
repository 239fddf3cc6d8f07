// Times the touch frame with ten contacts with the touch figures' readout on against the same
// frame with it off, at 1920 x 1080, in one run: ComposeContactFrame into the window's device
// context, blocks of the two sides alternating. Target: on / off at most 1.15. Then, for
// information, the same with every contact moving a pixel and reporting each frame, so that the
// figures change.
// Then the two input channels into the figures through the main window's procedure, messages
// from the substitute touch source: ten moving contacts as pointer messages whose history holds
// four frames (one message per contact, each reading the four frames of all ten), against the
// same contacts as WM_TOUCH messages of ten inputs; ms per message, blocks alternating.
// Target: pointer / WM_TOUCH at most 1.2.
// Run under Wine in a display of at least 1920 x 1080 (e.g. Xvfb :77 -screen 0 1920x1080x24).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/MainWindow.h"
#include "bench/BenchSupport.h"
#include "diagnostics/win32/TouchDiagnostics.h"
#include "lang/win32/ArchiveLoad.h"
#include "platform/AppState.h"
#include "platform/Gdi.h"
#include "tests/support/FakeTouch.h"
#include "touch/win32/TouchPaint.h"

namespace {

using bench::Median;
using bench::TimeBlock;

// Ten contacts on the table and in the figures: a second of reports at 8 ms with a slight
// wobble and a contact size, so that every contact shows its rate, size and jitter lines.
// One report of each contact, shifted by dx pixels, into the figures and the table.
void ReportTenContacts(HWND window, int width, int height, int report, int dx) {
    std::vector<TOUCHINPUT> inputs(kContactSlots);
    for (int i = 0; i < kContactSlots; ++i) {
        const int x = width / 6 * (1 + i % 5) - 150 + dx;
        const int y = height / 3 * (1 + i / 5);
        POINT p{x, y};
        ClientToScreen(window, &p);
        TOUCHINPUT& in = inputs[static_cast<size_t>(i)];
        in = {};
        in.dwID = 100 + static_cast<DWORD>(i);
        in.x = p.x * 100 + (report % 2) * 30;
        in.y = p.y * 100;
        in.dwTime = 5000 + static_cast<DWORD>(report) * 8;
        in.dwFlags = (report == 0 ? TOUCHEVENTF_DOWN : TOUCHEVENTF_MOVE) | TOUCHEVENTF_INRANGE |
                     (i == 0 ? TOUCHEVENTF_PRIMARY : 0);
        in.dwMask = TOUCHINPUTMASKF_CONTACTAREA;
        in.cxContact = 900;
        in.cyContact = 1100;
    }
    DiagnosticsFeedTouchInputs(window, inputs.data(), kContactSlots);
    for (int i = 0; i < kContactSlots; ++i) {
        const int slot = FindOrAddContact(AppState.touchContacts, 100 + i);
        AppState.touchContacts[slot].x = width / 6 * (1 + i % 5) - 150 + dx;
        AppState.touchContacts[slot].y = height / 3 * (1 + i / 5);
    }
}

void PlaceTenContacts(HWND window, int width, int height) {
    ResetContacts(AppState.touchContacts);
    for (int report = 0; report < 130; ++report) {
        ReportTenContacts(window, width, height, report, 0);
    }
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
    bench::RegisterWindowClass(instance, L"QuillfernReadoutBench", bench::QuietWindowProc);
    const int width = 1920;
    const int height = 1080;
    const HWND window =
        CreateWindowExW(0, L"QuillfernReadoutBench", L"bench", WS_POPUP | WS_VISIBLE, 0, 0, width,
                        height, nullptr, nullptr, instance, nullptr);
    RECT client{};
    GetClientRect(window, &client);
    // Full screen: the client area covers the screen, its border just beyond it.
    if (!window || client.right < width || client.bottom < height) {
        std::printf("no window of %d x %d: use a larger display\n", width, height);
        return 1;
    }
    SetDiagnosticsScale(ScaleFromDpi(141, 141));
    SetTouchFrameOverlay(&DiagnosticsReadoutOverlay);
    PlaceTenContacts(window, width, height);
    ScopedWindowDC windowDC(window);

    const auto off = [&] {
        if (DiagnosticsReadoutOn()) {
            ToggleDiagnosticsReadout(window);
        }
        ComposeContactFrame(windowDC.Get(), width, height, AppState.touchContacts);
    };
    const auto on = [&] {
        if (!DiagnosticsReadoutOn()) {
            ToggleDiagnosticsReadout(window);
        }
        ComposeContactFrame(windowDC.Get(), width, height, AppState.touchContacts);
    };
    for (int i = 0; i < 5; ++i) {
        on();
        off();
    }
    const RECT size{0, 0, width, height};
    const Readout readout = CurrentDiagnosticsReadout(size.right, size.bottom);
    std::printf("ten contacts at %d x %d, %zu readout lines; ms per frame, median of 41 "
                "alternating blocks of 20 frames (ComposeContactFrame into the window DC)\n",
                width, height, readout.lines.size());
    std::vector<double> onTimes;
    std::vector<double> offTimes;
    for (int block = 0; block < 41; ++block) {
        // The toggle is outside the timed frames: one block each side.
        off();
        offTimes.push_back(TimeBlock(20, [&] {
            ComposeContactFrame(windowDC.Get(), width, height, AppState.touchContacts);
        }));
        on();
        onTimes.push_back(TimeBlock(20, [&] {
            ComposeContactFrame(windowDC.Get(), width, height, AppState.touchContacts);
        }));
    }
    // Where the time goes: the figures' lines alone, without drawing.
    std::vector<double> buildTimes;
    for (int block = 0; block < 11; ++block) {
        buildTimes.push_back(TimeBlock(20, [&] { CurrentDiagnosticsReadout(width, height); }));
    }
    std::printf("building the lines alone: %6.3f ms\n", Median(buildTimes));
    const double onMs = Median(onTimes);
    const double offMs = Median(offTimes);
    const double ratio = onMs / offMs;
    std::printf("readout off %6.3f ms (fastest %6.3f)  readout on %6.3f ms (fastest %6.3f)  "
                "ratio %4.2f  %s\n",
                offMs, *std::min_element(offTimes.begin(), offTimes.end()), onMs,
                *std::min_element(onTimes.begin(), onTimes.end()), ratio,
                ratio <= 1.15 ? "target <= 1.15 met" : "target <= 1.15 MISSED");

    // For information: every frame one report per contact, a pixel to one side and back.
    int report = 130;
    const auto moving = [&] {
        ReportTenContacts(window, width, height, report, report % 2);
        ++report;
        ComposeContactFrame(windowDC.Get(), width, height, AppState.touchContacts);
    };
    std::vector<double> movingOn;
    std::vector<double> movingOff;
    for (int block = 0; block < 21; ++block) {
        off();
        movingOff.push_back(TimeBlock(20, moving));
        on();
        movingOn.push_back(TimeBlock(20, moving));
    }
    std::printf("moving, for information: readout off %6.3f ms  readout on %6.3f ms  ratio %4.2f\n",
                Median(movingOff), Median(movingOn), Median(movingOn) / Median(movingOff));
    if (DiagnosticsReadoutOn()) {
        ToggleDiagnosticsReadout(window);
    }
    DestroyWindow(window);
    CompareChannels(width, height);
    return 0;
}
