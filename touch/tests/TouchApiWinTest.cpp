// The real run-time binding of the touch and pointer functions. Wine has no digitizer: its
// user32 exports the touch functions, but registration fails, and only some of the pointer
// functions, so these checks run under Wine only.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "app/MainWindow.h"
#include "diagnostics/win32/TouchDiagnostics.h"
#include "lang/StringLookup.h"
#include "platform/AppState.h"
#include "tests/support/WinTestSupport.h"
#include "touch/ContactTable.h"
#include "touch/win32/TouchApi.h"

namespace {

using wintest::PumpMessages;

bool RunningUnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

class TouchApiTest : public testing::Test {
  protected:
    void SetUp() override {
        if (!RunningUnderWine()) {
            GTEST_SKIP() << "a real system may have a touch screen";
        }
    }
};

TEST_F(TouchApiTest, EachBindingCallsTheSystemFunctionAndPassesItsFailureOn) {
    const HWND window = CreateWindowExW(0, L"Static", L"probe", WS_POPUP, 0, 0, 10, 10, nullptr,
                                        nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    TOUCHINPUT inputs[2] = {};
    const auto handle = reinterpret_cast<HTOUCHINPUT>(static_cast<UINT_PTR>(0x1234));
    // Twice each: the second call runs with the cached module handle.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Wine's functions fail with ERROR_CALL_NOT_IMPLEMENTED; a binding that gave up before
        // calling them would leave the marker error in place.
        SetLastError(ERROR_INVALID_DATA);
        EXPECT_EQ(TouchApiRegisterWindow(window, 0), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
        SetLastError(ERROR_INVALID_DATA);
        EXPECT_EQ(TouchApiGetInputInfo(handle, 2, inputs, sizeof(TOUCHINPUT)), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
        SetLastError(ERROR_INVALID_DATA);
        EXPECT_EQ(TouchApiCloseInputHandle(handle), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CALL_NOT_IMPLEMENTED));
        // Wine's user32 has no SetWindowFeedbackSetting; its shell32 hands out a property store
        // for a window that takes the value (without keeping it).
        EXPECT_EQ(TouchApiSetFeedback(window, 1, FALSE), 0);
        EXPECT_EQ(TouchApiDisableEdgeGestures(window), 1);
    }
    DestroyWindow(window);
}

// Wine 8's user32 has GetPointerType (every pointer a mouse) and GetPointerDevices (none), but
// none of the history functions and no GetPointerDeviceRects: the bindings call what exists and
// say the rest is missing, the lookup's own error left in place.
TEST_F(TouchApiTest, ThePointerBindingsCallWhatExistsAndReportWhatIsMissing) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        POINTER_INPUT_TYPE type = 0;
        EXPECT_EQ(TouchApiGetPointerType(4321, &type), 1);
        EXPECT_EQ(type, static_cast<POINTER_INPUT_TYPE>(PT_MOUSE));
        UINT32 count = 99;
        EXPECT_EQ(TouchApiGetPointerDevices(&count, nullptr), 1);
        EXPECT_EQ(count, 0u);
        UINT32 entries = 0;
        UINT32 pointers = 0;
        SetLastError(ERROR_INVALID_DATA);
        EXPECT_EQ(TouchApiGetPointerFrameTouchInfoHistory(4321, &entries, &pointers, nullptr), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
        SetLastError(ERROR_INVALID_DATA);
        EXPECT_EQ(TouchApiGetPointerFramePenInfoHistory(4321, &entries, &pointers, nullptr), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
        RECT extent{};
        RECT display{};
        SetLastError(ERROR_INVALID_DATA);
        EXPECT_EQ(TouchApiGetPointerDeviceRects(reinterpret_cast<HANDLE>(0x55), &extent, &display),
                  0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    }
}

// The main window registers for touch while it is created; the failure shows a box, and once
// that is answered the window works without touch.
// A translation file without the box's texts: caption and body each show their own id.
TEST_F(TouchApiTest, MainWindowGoesOnWhenRegistrationFails) {
    bool boxShown = false;
    std::wstring text;
    std::wstring caption;
    FileStringsActive = true;
    std::thread answer([&] {
        boxShown = wintest::DismissMessageBox(GetCurrentProcessId(), 15000, &text, &caption);
    });
    AppState.instance = GetModuleHandleW(nullptr);
    RegisterMainWindowClass();
    const HWND window = CreateMainWindow();
    answer.join();
    FileStringsActive = false;
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(boxShown) << "no box about the missing touch screen";
    EXPECT_EQ(caption, L"str:60?");
    EXPECT_EQ(text, L"\n\n1. str:61?\n\n2. str:62?\n\n3. str:63?\n\n");
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    PumpMessages(200);
    SetForegroundWindow(window);
    SetFocus(window);
    // The system's gestures are kept out all the same.
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(GetPropW(window, L"MicrosoftTabletPenServiceProperty")),
              0x00190019u);
    EXPECT_EQ(SendMessageW(window, 0x02CC, 0, 0), 0x00190019);

    // Keys still work.
    wintest::SendKey(VK_BACK, true);
    PumpMessages(100);
    wintest::SendKey(VK_BACK, false);
    PumpMessages(100);
    EXPECT_EQ(AppState.screenIndex, -2);
    wintest::SendKey(VK_F1, true);
    PumpMessages(100);
    wintest::SendKey(VK_F1, false);
    PumpMessages(100);
    EXPECT_EQ(AppState.screenIndex, -1);

    // A pointer message of a mouse is passed on; the figures stay with WM_TOUCH.
    EXPECT_EQ(SendMessageW(window, WM_POINTERDOWN, MAKEWPARAM(1, 0), 0), 0);
    EXPECT_FALSE(DiagnosticsPointerChannelFeeds());

    // A touch message whose inputs can't be read changes nothing but still asks for a paint.
    ValidateRect(window, nullptr);
    EXPECT_EQ(SendMessageW(window, WM_TOUCH, 1, 0x1234), 1);
    EXPECT_FALSE(AnyContactActive(AppState.touchContacts));
    RECT update{};
    EXPECT_NE(GetUpdateRect(window, &update, FALSE), 0);
    UpdateWindow(window);
    EXPECT_TRUE(IsWindow(window));
    DestroyWindow(window);
    PumpMessages(50);
}

} // namespace
