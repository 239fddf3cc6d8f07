// Draws the touch figures' readout in the real main window, fed through the substitute touch
// source's pointer frames in real time, and saves the window's pixels as a BMP (the README's
// picture).
// Usage: readout_screenshot.exe <out.bmp>; run under Wine in a 1280 x 720 display.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "diagnostics/tests/ScreenshotSupport.h"
#include "diagnostics/win32/TouchDiagnostics.h"
#include "lang/win32/ArchiveLoad.h"
#include "platform/AppState.h"
#include "tests/support/FakeTouch.h"

namespace {

// Frames come every 8 ms, as a 125 Hz digitizer scans, whatever Wine's timers do.
UINT32 frameId = 500;
int64_t frameUs = 10'000'000;

POINTER_TOUCH_INFO At(HWND window, UINT32 id, double x, double y, POINTER_FLAGS flags) {
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const LONG px = origin.x + static_cast<LONG>(std::lround(x));
    const LONG py = origin.y + static_cast<LONG>(std::lround(y));
    POINTER_TOUCH_INFO contact = faketouch::TouchPointer(id, flags, px, py);
    contact.touchMask = TOUCH_MASK_CONTACTAREA;
    contact.rcContactRaw = {px - 17, py - 19, px + 17, py + 19};
    return contact;
}

faketouch::Frame NextFrame(std::vector<POINTER_TOUCH_INFO> touch) {
    faketouch::Frame frame;
    frame.id = frameId++;
    frame.timeUs = frameUs;
    frame.timeMs = static_cast<DWORD>(frameUs / 15625 * 15625 / 1000);
    frame.touch = std::move(touch);
    frameUs += 8000;
    return frame;
}

// A pen's frame at the client area's (x, y), 4 ms after the touch frame before it: the pen
// scans at 250 Hz, twice per touch frame.
faketouch::Frame PenFrame(HWND window, POINTER_FLAGS flags, double x, double y, UINT32 pressure,
                          int half) {
    POINT p{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
    ClientToScreen(window, &p);
    faketouch::Frame frame;
    frame.id = frameId++;
    frame.timeUs = frameUs - 8000 + 2000 + 4000 * half;
    frame.timeMs = static_cast<DWORD>(frame.timeUs / 15625 * 15625 / 1000);
    frame.pen = {faketouch::PenPointer(7, flags, p.x, p.y, pressure, -20, 35, 90, 0)};
    return frame;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::printf("usage: readout_screenshot <out.bmp>\n");
        return 2;
    }
    AppState.instance = GetModuleHandleW(nullptr);
    if (!LoadLanguageArchive()) {
        return 1;
    }
    RegisterMainWindowClass();
    const HWND window = CreateMainWindow();
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    screenshot::Pump(300);
    // A 15.6-inch panel of 1280 x 720 pixels.
    SetDiagnosticsScale(ScaleFromDpi(94, 94));

    using faketouch::kPointerDown;
    using faketouch::kPointerMove;
    using faketouch::kPointerUp;
    // A stroke along a ruler that bows by about a millimetre in its middle.
    for (int i = 0; i <= 120; ++i) {
        const double bow = 6.5 * std::exp(-std::pow((i - 60) / 12.0, 2));
        const POINTER_FLAGS flags = i == 0 ? kPointerDown : (i == 120 ? kPointerUp : kPointerMove);
        faketouch::SendFrames(
            window,
            {NextFrame({At(window, 30, 140 + i * 4.0, 640 + bow, flags | POINTER_FLAG_PRIMARY)})});
        screenshot::Pump(8);
    }
    // Four fingers in real time: a resting one, one close beside another, one that trembles,
    // and a fifth the system cancels (a palm, say). Now and then the window is late and reads
    // three frames in one message.
    const DWORD start = GetTickCount();
    std::vector<faketouch::Frame> late;
    // The pen's frames wait with the fingers' and follow them: one device's frames always reach
    // the window in order.
    std::vector<faketouch::Frame> penLate;
    for (int round = 0; GetTickCount() - start < 3000; ++round) {
        const POINTER_FLAGS flags = round == 0 ? kPointerDown : kPointerMove;
        std::vector<POINTER_TOUCH_INFO> touch = {
            At(window, 21, 200 + 0.2 * std::sin(round * 1.3), 470 + 0.2 * std::cos(round * 0.7),
               flags | POINTER_FLAG_PRIMARY),
            At(window, 22, 620, 330, flags),
            At(window, 23, 640, 425, flags),
            At(window, 24, 1150, 520 + 5 * (round % 2), flags),
        };
        if (round < 2) {
            touch.push_back(At(window, 25, 960, 160,
                               round == 0 ? kPointerDown : kPointerUp | POINTER_FLAG_CANCELED));
        }
        late.push_back(NextFrame(touch));
        // A pen beside them: hovering for half a second, then pressed slowly harder.
        for (int half = 0; half < 2; ++half) {
            const int step = round * 2 + half - 120;
            const POINTER_FLAGS penFlags =
                step < 0 ? POINTER_FLAG_INRANGE | POINTER_FLAG_UPDATE
                         : POINTER_FLAG_INRANGE | POINTER_FLAG_INCONTACT |
                               (step == 0 ? POINTER_FLAG_DOWN : POINTER_FLAG_UPDATE);
            const auto pressure =
                static_cast<UINT32>(step < 0 ? 0 : std::min(60 + step * 3 / 2, 1000));
            penLate.push_back(PenFrame(window, penFlags, 900, 250, pressure, half));
        }
        if (round < 2 || round % 40 > 2 || late.size() == 3) {
            faketouch::SendFrames(window, late);
            late.clear();
            for (const faketouch::Frame& pen : penLate) {
                faketouch::SendFrames(window, {pen});
            }
            penLate.clear();
        }
        screenshot::Pump(8);
    }
    ToggleDiagnosticsReadout(window);
    UpdateWindow(window);
    screenshot::Pump(200);
    const bool ok = screenshot::SaveClient(window, argv[1]);
    return ok ? 0 : 1;
}
