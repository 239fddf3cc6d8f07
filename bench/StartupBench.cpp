// Times two programs' start-up side by side: from CreateProcess to the first window of the
// process shown with the process waiting for input, runs of the two alternating; prints each
// side's median and the median of the run-by-run ratios first / second. Each started program
// is ended as soon as it is timed. Under Wine, without a touch digitizer, the first window of
// Quillfern.exe is the box that says no touch screen was recognised; the minimal program shows
// the same box the same way (bench/MinimalWindow.cpp).
//
// startup_bench <first.exe> <second.exe> [runs, default 20]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"

namespace {

struct Search {
    DWORD processId;
    bool found;
};

BOOL CALLBACK FindShownWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && IsWindowVisible(window)) {
        search->found = true;
        return FALSE;
    }
    return TRUE;
}

// Milliseconds until the program's first window is up and it waits for input, or a negative
// figure when it did not get there within ten seconds.
double TimeOneStart(const std::wstring& program) {
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    const double start = bench::Now();
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
        return -1;
    }
    double took = -1;
    Search search{process.dwProcessId, false};
    while (bench::Now() - start < 10.0) {
        EnumWindows(FindShownWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            break;
        }
        if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0) {
            break; // ended without a window
        }
        Sleep(1);
    }
    if (search.found && WaitForInputIdle(process.hProcess, 10000) == 0) {
        took = (bench::Now() - start) * 1000.0;
    }
    TerminateProcess(process.hProcess, 0);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return took;
}

double Min(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

double Max(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::printf("startup_bench <first.exe> <second.exe> [runs]\n");
        return 2;
    }
    const std::wstring first = argv[1];
    const std::wstring second = argv[2];
    const int runs = argc > 3 ? std::max(1, _wtoi(argv[3])) : 20;
    // One start of each first, not counted: the files come into the cache.
    if (TimeOneStart(first) < 0 || TimeOneStart(second) < 0) {
        std::printf("a program did not show a window\n");
        return 1;
    }
    std::vector<double> firstTimes;
    std::vector<double> secondTimes;
    std::vector<double> ratios;
    for (int i = 0; i < runs; ++i) {
        const double a = TimeOneStart(first);
        const double b = TimeOneStart(second);
        if (a < 0 || b < 0) {
            std::printf("run %d: a program did not show a window\n", i + 1);
            return 1;
        }
        firstTimes.push_back(a);
        secondTimes.push_back(b);
        ratios.push_back(a / b);
    }
    const double ratio = bench::Median(ratios);
    std::printf("start-up to the first window, %d alternating runs each (ms: median, min - max)\n",
                runs);
    std::printf("  %ls: %6.1f (%6.1f - %6.1f)\n", first.c_str(), bench::Median(firstTimes),
                Min(firstTimes), Max(firstTimes));
    std::printf("  %ls: %6.1f (%6.1f - %6.1f)\n", second.c_str(), bench::Median(secondTimes),
                Min(secondTimes), Max(secondTimes));
    std::printf("  ratio, median of the runs: %4.2f (%4.2f - %4.2f)  %s\n", ratio, Min(ratios),
                Max(ratios), ratio <= 1.1 ? "target <= 1.1 met" : "target <= 1.1 MISSED");
    return 0;
}
