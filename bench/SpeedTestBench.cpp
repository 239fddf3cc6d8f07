// Frames per second and MB/s of the drawing-speed test beside a bare loop of the same BitBlt
// from a memory DC, in the same run and on the same window.
// Usage: speed_test_bench [seconds per run, default 1.5] [rounds, default 7]
// Rounds alternate the two loops; the verdict is the median of the rounds' ratios, which holds
// up best when other work shares the machine.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/AppState.h"
#include "platform/Gdi.h"
#include "speedtest/win32/SpeedTest.h"

namespace {

// Client size of one bench window in pixels; FrameMegabytes and the bare loop only use the part
// below the status band.
struct Size {
    int width;
    int height;
};

// One loop's measured rates; both stay zero when RunBareLoop cannot start its thread, which main
// then records as ratio 0.
struct Run {
    double framesPerSecond = 0;
    double megabytesPerSecond = 0;
};

// Seconds from the performance counter; the frequency is queried once, by the static's initialiser
// on the first call. For example, 30,000,000 ticks at a 10 MHz frequency give 3.0 s.
double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Drains this thread's message queue repeatedly until the given seconds have passed, sleeping 5 ms
// between drains, so the window keeps answering while a drawing thread runs. A wait therefore ends
// up to about 5 ms plus one drain late.
void Pump(double seconds) {
    const double until = Now() + seconds;
    while (Now() < until) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(5);
    }
}

LRESULT CALLBACK BenchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // Returning 1 claims the background as erased, so nothing paints over the drawing thread's
    // pixels.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        // The drawing thread owns the pixels, as in the main window while the test runs.
        ValidateRect(window, nullptr);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Megabytes of one frame's copy: 4 bytes per pixel over the rows below the status band. At 1280 x
// 720 that is 1280 * (720 - kStatusBandHeight) * 4 / 1,048,576.
double FrameMegabytes(Size size) {
    return static_cast<double>(size.width) * (size.height - kStatusBandHeight) * 4.0 /
           (1024.0 * 1024.0);
}

// Shared by RunBareLoop and its thread: the main thread sets stop and reads frames, the worker
// reads stop and counts frames, so both are atomic. The struct lives on RunBareLoop's stack, which
// is why that function joins the thread before returning.
struct BareLoop {
    HWND window;
    Size size;
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> frames{0};
};

// The picture band's copy alone: one device context and one memory DC kept for the whole run.
DWORD WINAPI BareLoopThread(LPVOID parameter) {
    auto& loop = *static_cast<BareLoop*>(parameter);
    // The strip is wider than the window by kStripExtraWidth, giving room for the source offset
    // that NextSourceOffset moves each frame.
    const int stripWidth = loop.size.width + kStripExtraWidth;
    void* bits = nullptr;
    const HBITMAP strip = CreateTopDownDib(stripWidth, loop.size.height, &bits);
    // Wrapped at once so the strip is released on whichever return the thread takes.
    const ScopedGdiObject<HBITMAP> owned(strip);
    if (!strip) {
        return 0;
    }
    FillGradientStrip(static_cast<uint32_t*>(bits), stripWidth, loop.size.height);
    const ScopedWindowDC target(loop.window);
    const ScopedMemoryDC source(nullptr);
    // Locals are destroyed in reverse order: the selection first, then the memory DC, the window
    // DC and last the strip, so the bitmap outlives the DC it is selected into.
    const ScopedSelect selected(source.Get(), strip);
    int32_t offset = 0;
    // No pause between copies: the count measures how fast BitBlt alone can go.
    while (!loop.stop.load()) {
        offset = NextSourceOffset(offset);
        // Copies only the picture band, starting at row kStatusBandHeight, leaving the status band
        // alone.
        BitBlt(target.Get(), 0, kStatusBandHeight, loop.size.width,
               loop.size.height - kStatusBandHeight, source.Get(), offset, 0, SRCCOPY);
        loop.frames.fetch_add(1);
    }
    return 1;
}

Run RunBareLoop(HWND window, Size size, double seconds) {
    BareLoop loop{window, size};
    const HANDLE thread = CreateThread(nullptr, 0, BareLoopThread, &loop, 0, nullptr);
    if (!thread) {
        return {};
    }
    // A 0.3 s warm-up that is not counted keeps thread start-up and the first copies out of the
    // rate.
    Pump(0.3);
    const uint32_t first = loop.frames.load();
    const double start = Now();
    Pump(seconds);
    const uint32_t last = loop.frames.load();
    const double elapsed = Now() - start;
    // Stop is set only after the last count is read, then the thread is joined before loop leaves
    // scope.
    loop.stop.store(true);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    Run run;
    // Unsigned difference of the counts, e.g. 9000 frames in 1.5 s give 6000 fps; it stays correct
    // across a wrap of the counter.
    run.framesPerSecond = (last - first) / elapsed;
    run.megabytesPerSecond = run.framesPerSecond * FrameMegabytes(size);
    return run;
}

// The product's worker, started as F2 starts it, counted through what it publishes.
Run RunSpeedTest(Size size, double seconds, int32_t* shownMegabytes, int32_t* shownFrames) {
    // Counted the same way as the bare loop: warm-up, then the change in framesCounted over the
    // timed pump.
    StartSpeedTest();
    Pump(0.3);
    const uint32_t first = SpeedTestProgress.framesCounted.load();
    const double start = Now();
    Pump(seconds);
    const uint32_t last = SpeedTestProgress.framesCounted.load();
    const double elapsed = Now() - start;
    *shownMegabytes = SpeedTestProgress.megabytesPerSecond.load();
    *shownFrames = SpeedTestProgress.framesPerSecond.load();
    // Clears speedTestRunning, then pumps until workersActive is zero, so the next round's bare
    // loop does not share the window with a running worker.
    AppState.speedTestRunning.store(0);
    while (SpeedTestProgress.workersActive.load() != 0) {
        Pump(0.01);
    }
    Run run;
    run.framesPerSecond = (last - first) / elapsed;
    run.megabytesPerSecond = run.framesPerSecond * FrameMegabytes(size);
    return run;
}

// Sorts its own copy and takes the upper middle: {3, 1, 2, 4} sorts to {1, 2, 3, 4} and gives 3.
// It needs at least one value, which main's rounds of at least 1 ensure.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    // A non-numeric argument reads as 0 and is raised to the minimum: 0.5 s, or one round.
    const double seconds = argc > 1 ? std::max(0.5, std::atof(argv[1])) : 1.5;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;

    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = BenchWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"SpeedTestBench";
    RegisterClassW(&windowClass);

    std::printf("%-10s %5s  %12s %10s  %12s %10s  %6s  %s\n", "size", "round", "bare fps",
                "bare MB/s", "test fps", "test MB/s", "ratio", "status line (MB/s, FPS)");
    bool allMet = true;
    for (const Size size : {Size{1280, 720}, Size{1920, 1080}}) {
        const HWND window =
            CreateWindowExW(0, L"SpeedTestBench", L"", WS_POPUP | WS_VISIBLE, 0, 0, size.width,
                            size.height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        RECT client{};
        GetClientRect(window, &client);
        // On a display smaller than the size, the client area comes out smaller; that size is
        // skipped and the exit code becomes 1.
        if (!window || client.right != size.width || client.bottom != size.height) {
            std::printf("%dx%d: no window of that client size (display too small?)\n", size.width,
                        size.height);
            allMet = false;
            continue;
        }
        // RunSpeedTest passes no window to StartSpeedTest; the bench window is put into the shared
        // state here before any round.
        AppState.mainWindow = window;
        Pump(0.3);
        std::vector<double> bareRates;
        std::vector<double> testRates;
        std::vector<double> ratios;
        for (int round = 1; round <= rounds; ++round) {
            // Alternated, so a slow moment of the machine falls on both.
            const Run bare = RunBareLoop(window, size, seconds);
            int32_t shownMegabytes = 0;
            int32_t shownFrames = 0;
            const Run test = RunSpeedTest(size, seconds, &shownMegabytes, &shownFrames);
            // A bare loop that counted nothing yields ratio 0 instead of a division by zero.
            const double ratio =
                bare.framesPerSecond > 0 ? test.framesPerSecond / bare.framesPerSecond : 0;
            bareRates.push_back(bare.framesPerSecond);
            testRates.push_back(test.framesPerSecond);
            ratios.push_back(ratio);
            std::printf("%4dx%-5d %5d  %12.1f %10.1f  %12.1f %10.1f  %6.3f  %d, %d\n", size.width,
                        size.height, round, bare.framesPerSecond, bare.megabytesPerSecond,
                        test.framesPerSecond, test.megabytesPerSecond, ratio, shownMegabytes,
                        shownFrames);
            std::fflush(stdout);
        }
        const double bareMedian = Median(bareRates);
        const double testMedian = Median(testRates);
        // The best rates are printed for information only; the verdict rests on the median ratio.
        const double bareBest = *std::max_element(bareRates.begin(), bareRates.end());
        const double testBest = *std::max_element(testRates.begin(), testRates.end());
        const double ratio = Median(ratios);
        // E.g. ratios 0.95, 0.88 and 0.92 have median 0.92, which meets the target.
        const bool met = ratio >= 0.9;
        allMet = allMet && met;
        std::printf("%4dx%-5d median: bare %.1f fps (%.1f MB/s), test %.1f fps (%.1f MB/s)\n",
                    size.width, size.height, bareMedian, bareMedian * FrameMegabytes(size),
                    testMedian, testMedian * FrameMegabytes(size));
        std::printf("%4dx%-5d best:   bare %.1f fps (%.1f MB/s), test %.1f fps (%.1f MB/s), "
                    "ratio %.3f\n",
                    size.width, size.height, bareBest, bareBest * FrameMegabytes(size), testBest,
                    testBest * FrameMegabytes(size), testBest / bareBest);
        std::printf("%4dx%-5d median ratio of the rounds %.3f (target >= 0.9: %s)\n", size.width,
                    size.height, ratio, met ? "met" : "NOT met");
        std::fflush(stdout);
        DestroyWindow(window);
        // Lets the destroy messages be handled before the next size's window is made.
        Pump(0.2);
    }
    return allMet ? 0 : 1;
}
