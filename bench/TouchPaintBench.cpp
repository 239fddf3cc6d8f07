// Times the touch picture with ten contacts against a bare frame copy of the same size.
// Touch picture: PaintContacts through the window's WM_PAINT, as the main window paints it.
// Baseline: one FillRect into a reused memory DC and one BitBlt of it to the window.
// Then ten contacts moving a few pixels per message, sent as WM_TOUCH through the substitute
// touch source: every message drawn as a full frame beside only the changed circles.
// Run under Wine in a display of at least 3840 x 2160 (e.g. Xvfb :77 -screen 0 3840x2160x24).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/AppState.h"
#include "platform/Gdi.h"
#include "tests/support/FakeTouch.h"
#include "touch/win32/TouchPaint.h"

namespace {

using bench::TimeBlock;

enum class Mode { Touch, BaselineInPaint };
Mode paintMode = Mode::Touch;
HDC baselineDC = nullptr;

LRESULT CALLBACK BenchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT:
        if (paintMode == Mode::Touch) {
            return PaintContacts(window);
        } else {
            ScopedPaint paint(window);
            RECT client{};
            GetClientRect(window, &client);
            FillRect(baselineDC, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            BitBlt(paint.Get(), 0, 0, client.right, client.bottom, baselineDC, 0, 0, SRCCOPY);
            return 0;
        }
    case WM_ERASEBKGND:
        return 1;
    case WM_TOUCH:
        return HandleTouchMessage(window, wParam, lParam);
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void PlaceTenContacts(int width, int height) {
    ResetContacts(AppState.touchContacts);
    for (int i = 0; i < kContactSlots; ++i) {
        const int slot = FindOrAddContact(AppState.touchContacts, 100 + i);
        AppState.touchContacts[slot].x = width / 6 * (1 + i % 5);
        AppState.touchContacts[slot].y = height / 3 * (1 + i / 5);
    }
}

struct Figures {
    double median = 0;
    double fastest = 0;
};

Figures Summarise(std::vector<double> times) {
    Figures f;
    f.fastest = *std::min_element(times.begin(), times.end());
    f.median = bench::Median(std::move(times));
    return f;
}

// Blocks of the two sides alternate, so that load from other processes hits both alike, and
// each block runs in a steady state of its own; the median block is the figure, the fastest
// block is printed beside it.
template <typename Touch, typename Baseline>
void Compare(const char* what, int width, int height, int blocks, int frames, Touch touch,
             Baseline baseline) {
    std::vector<double> touchTimes;
    std::vector<double> baselineTimes;
    for (int i = 0; i < blocks; ++i) {
        touchTimes.push_back(TimeBlock(frames, touch));
        baselineTimes.push_back(TimeBlock(frames, baseline));
    }
    const Figures t = Summarise(touchTimes);
    const Figures b = Summarise(baselineTimes);
    const double ratio = t.median / b.median;
    std::printf("%-18s %4d x %4d  touch %6.3f ms (fastest %6.3f)  baseline %6.3f ms (fastest "
                "%6.3f)  ratio %4.2f (fastest %4.2f)  %s\n",
                what, width, height, t.median, t.fastest, b.median, b.fastest, ratio,
                t.fastest / b.fastest, ratio <= 1.3 ? "target <= 1.3 met" : "target <= 1.3 MISSED");
}

// Ten fingers, each moving up to 24 pixels and back, 3 pixels per message.
std::vector<TOUCHINPUT> MovingTen(HWND window, int width, int height, int frame) {
    const int phase = frame % 16;
    const int offset = 3 * (phase < 8 ? phase : 16 - phase);
    std::vector<TOUCHINPUT> inputs;
    for (int i = 0; i < kContactSlots; ++i) {
        POINT p{width / 6 * (1 + i % 5) + (i % 2 ? offset : -offset),
                height / 3 * (1 + i / 5) + (i % 3 ? offset : 0)};
        ClientToScreen(window, &p);
        inputs.push_back(frame ? faketouch::Move(100 + i, p.x, p.y)
                               : faketouch::Down(100 + i, p.x, p.y));
    }
    return inputs;
}

void CompareMoving(HWND window, int width, int height, int blocks, int frames) {
    paintMode = Mode::Touch;
    ResetContacts(AppState.touchContacts);
    faketouch::Reset();
    int frame = 0;
    const auto message = [&] {
        faketouch::SendTouch(window, MovingTen(window, width, height, frame++));
    };
    const auto full = [&] {
        RedrawTouchFrameInFull(window);
        message();
        UpdateWindow(window);
    };
    const auto changed = [&] {
        message();
        UpdateWindow(window);
    };
    for (int i = 0; i < 3; ++i) {
        full();
        changed();
    }
    std::vector<double> fullTimes;
    std::vector<double> changedTimes;
    for (int i = 0; i < blocks; ++i) {
        fullTimes.push_back(TimeBlock(frames, full));
        changedTimes.push_back(TimeBlock(frames, changed));
    }
    const Figures f = Summarise(fullTimes);
    const Figures c = Summarise(changedTimes);
    const double speedUp = f.median / c.median;
    const bool large = width >= 3840;
    std::printf("moving ten, WM_TOUCH + WM_PAINT %4d x %4d  full frame %6.3f ms (fastest %6.3f)  "
                "changed circles %6.3f ms (fastest %6.3f)  %5.1fx faster%s\n",
                width, height, f.median, f.fastest, c.median, c.fastest, speedUp,
                !large                             ? ""
                : c.median < 0.5 && speedUp >= 5.0 ? "  target < 0.5 ms and >= 5x met"
                                                   : "  target < 0.5 ms and >= 5x MISSED");
    ResetContacts(AppState.touchContacts);
}

bool Measure(HINSTANCE instance, int width, int height, int blocks, int frames) {
    const HWND window = bench::OpenWindow(instance, L"QuillfernTouchBench", width, height);
    if (!window) {
        return false;
    }
    const RECT client{0, 0, width, height};
    PlaceTenContacts(width, height);

    ScopedWindowDC windowDC(window);
    ScopedMemoryDC memory(windowDC.Get());
    ScopedGdiObject<HBITMAP> bitmap(CreateCompatibleBitmap(windowDC.Get(), width, height));
    ScopedSelect selected(memory.Get(), bitmap.Get());
    baselineDC = memory.Get();
    const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));

    // The full frame, as every message drew it before only changed circles were copied.
    const auto paintTouch = [&] {
        paintMode = Mode::Touch;
        RedrawTouchFrameInFull(window);
        UpdateWindow(window);
    };
    const auto paintBaseline = [&] {
        paintMode = Mode::BaselineInPaint;
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
    };
    const auto composeTouch = [&] {
        RedrawTouchFrameInFull(nullptr);
        ComposeContactFrame(windowDC.Get(), width, height, AppState.touchContacts);
    };
    const auto bareBaseline = [&] {
        FillRect(memory.Get(), &client, black);
        BitBlt(windowDC.Get(), 0, 0, width, height, memory.Get(), 0, 0, SRCCOPY);
    };

    // Warm-up: the composition bitmap of this size is made here, not in the timed frames.
    for (int i = 0; i < 3; ++i) {
        paintTouch();
        paintBaseline();
        composeTouch();
        bareBaseline();
    }
    Compare("through WM_PAINT", width, height, blocks, frames, paintTouch, paintBaseline);
    Compare("into the window DC", width, height, blocks, frames, composeTouch, bareBaseline);
    // The frame without circles: shows what the circles themselves cost.
    ContactTable none;
    ResetContacts(none);
    const auto composeEmpty = [&] {
        RedrawTouchFrameInFull(nullptr);
        ComposeContactFrame(windowDC.Get(), width, height, none);
    };
    Compare("no contacts", width, height, blocks, frames, composeEmpty, bareBaseline);
    CompareMoving(window, width, height, blocks * 2, frames * 4);
    baselineDC = nullptr;
    DestroyWindow(window);
    return true;
}

} // namespace

int main() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    bench::RegisterWindowClass(instance, L"QuillfernTouchBench", BenchWindowProc);
    std::printf("ten contacts; ms per frame, median of alternating blocks. Touch: PaintContacts "
                "(WM_PAINT) or "
                "ComposeContactFrame; baseline: FillRect + BitBlt of a reused memory DC\n");
    bool ok = Measure(instance, 1920, 1080, 61, 20);
    ok = Measure(instance, 3840, 2160, 31, 10) && ok;
    return ok ? 0 : 1;
}
