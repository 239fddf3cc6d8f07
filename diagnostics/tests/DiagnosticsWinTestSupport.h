#pragma once
// Pieces the Windows tests of the diagnostics share: the main window on screen, contacts lifted,
// keys through the input queue, and pixels and files read back.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "diagnostics/win32/TouchDiagnostics.h"
#include "lang/win32/ArchiveLoad.h"
#include "platform/AppState.h"
#include "tests/support/FakeTouch.h"
#include "tests/support/WinTestSupport.h"

namespace diagtest {

// The main window of this process, shown and painted once; nullptr if it was not made.
inline HWND ShowMainWindow() {
    RegisterMainWindowClass();
    const HWND window = CreateMainWindow();
    if (!window) {
        return nullptr;
    }
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    wintest::PumpMessages(200);
    return window;
}

// For a test suite: the language archive loaded, the main window on screen and a fresh folder of
// this name for its files.
inline void OpenSuiteWindow(HWND* window, std::wstring* folder, const wchar_t* folderName) {
    AppState.instance = GetModuleHandleW(nullptr);
    ASSERT_TRUE(LoadLanguageArchive());
    *window = ShowMainWindow();
    ASSERT_NE(*window, nullptr);
    *folder = wintest::MakeTempFolder(folderName);
}

// Lifts every contact still down, so that one test's fingers do not reach the next.
inline void LiftAllContacts(HWND window) {
    std::vector<TOUCHINPUT> ups;
    for (const TouchContact& c : AppState.touchContacts) {
        if (c.id != kFreeContactId) {
            ups.push_back(faketouch::Up(c.id, 0, 0));
        }
    }
    if (!ups.empty()) {
        faketouch::SendTouch(window, ups);
    }
    UpdateWindow(window);
}

// A fresh session before a test: the window in front, the figures off, every contact lifted,
// the substitute source as new, a fixed scale, and the reports written to the folder, each one
// opened recorded in `opened` instead of opened by the shell.
inline void StartDiagnosticsSession(HWND window, const PhysicalScale& scale,
                                    const std::wstring& folder, std::vector<std::wstring>* opened) {
    SetForegroundWindow(window);
    SetFocus(window);
    if (DiagnosticsReadoutOn()) {
        ToggleDiagnosticsReadout(window);
    }
    LiftAllContacts(window);
    faketouch::Reset();
    SetDiagnosticsScale(scale);
    ResetDiagnostics();
    SetDiagnosticsReportFolder(folder);
    opened->clear();
    SetDiagnosticsReportOpener([opened](const std::wstring& path) { opened->push_back(path); });
    wintest::PumpMessages(20);
}

inline void PressKey(WORD key) {
    wintest::SendKey(key, true);
    wintest::PumpMessages(60);
    wintest::SendKey(key, false);
    wintest::PumpMessages(60);
}

// The client area after any pending paint.
inline wintest::Capture PaintedClient(HWND window) {
    UpdateWindow(window);
    GdiFlush();
    return wintest::CaptureClient(window);
}

// Window colours are 0x00BBGGRR, read-back pixels 0x00RRGGBB.
inline uint32_t AsCaptured(COLORREF colour) {
    return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

// Pixels of the rectangle, clipped to the capture, for which counts(pixel) holds.
template <typename Predicate>
int CountPixels(const wintest::Capture& capture, RECT r, Predicate counts) {
    int count = 0;
    for (int y = std::max(0L, r.top); y < std::min<LONG>(capture.height, r.bottom); ++y) {
        for (int x = std::max(0L, r.left); x < std::min<LONG>(capture.width, r.right); ++x) {
            count += counts(capture.At(x, y)) ? 1 : 0;
        }
    }
    return count;
}

// A local time to name and date reports by.
inline SYSTEMTIME LocalTime(int year, int month, int day, int hour, int minute, int second) {
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    time.wHour = static_cast<WORD>(hour);
    time.wMinute = static_cast<WORD>(minute);
    time.wSecond = static_cast<WORD>(second);
    return time;
}

// The files (not folders) in the folder, sorted by name.
inline std::vector<std::wstring> FilesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            names.push_back(found.cFileName);
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace diagtest
