// The real main window in this process, with the substitute touch source linked in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "diagnostics/win32/GuidedChecks.h"
#include "diagnostics/win32/TouchDiagnostics.h"
#include "platform/AppState.h"
#include "tests/support/FakeTouch.h"
#include "tests/support/WinTestSupport.h"

namespace {

using faketouch::SetupCall;
using wintest::PumpMessages;

// The tablet property's mask, bit by bit: TABLET_DISABLE_PRESSANDHOLD, _PENTAPFEEDBACK,
// _PENBARRELFEEDBACK, _FLICKS, _SMOOTHSCROLLING, _FLICKFALLBACKKEYS.
constexpr DWORD kTabletMask = 0x1 | 0x8 | 0x10 | 0x10000 | 0x80000 | 0x100000;
constexpr ULONG kMeasuringFlags = TWF_WANTPALM | TWF_FINETOUCH;

class MainWindowTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        AppState.instance = GetModuleHandleW(nullptr);
        RegisterMainWindowClass();
        window = CreateMainWindow();
        ASSERT_NE(window, nullptr);
        creationCalls = faketouch::Calls().setupCalls;
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
        PumpMessages(200);
    }

    void SetUp() override {
        ASSERT_NE(window, nullptr);
        SetForegroundWindow(window);
        SetFocus(window);
        DrainQuit();
    }

    // True when a quit message was posted to this thread's queue.
    static bool DrainQuit() {
        bool quit = false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quit = true;
                continue;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        return quit;
    }

    static bool QuitWithin(DWORD milliseconds) {
        const DWORD start = GetTickCount();
        do {
            if (DrainQuit()) {
                return true;
            }
            Sleep(10);
        } while (GetTickCount() - start < milliseconds);
        return false;
    }

    static RECT WindowRect() {
        RECT rect{};
        GetWindowRect(window, &rect);
        return rect;
    }

    static void ExpectFullScreen() {
        const int cx = GetSystemMetrics(SM_CXSCREEN);
        const int cy = GetSystemMetrics(SM_CYSCREEN);
        const int bx = GetSystemMetrics(SM_CXBORDER);
        const int by = GetSystemMetrics(SM_CYBORDER);
        const RECT rect = WindowRect();
        EXPECT_EQ(rect.left, -bx);
        EXPECT_EQ(rect.top, -by);
        EXPECT_EQ(rect.right, cx + bx);
        EXPECT_EQ(rect.bottom, cy + by);
        const LONG style = GetWindowLongW(window, GWL_STYLE);
        EXPECT_EQ(style & WS_CAPTION, 0);
        EXPECT_EQ(style & WS_THICKFRAME, 0);
        EXPECT_EQ(GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    }

    static void ExpectNormalFrame() {
        const RECT rect = WindowRect();
        EXPECT_EQ(rect.left, 0);
        EXPECT_EQ(rect.top, 0);
        EXPECT_EQ(rect.right - rect.left, 800);
        EXPECT_EQ(rect.bottom - rect.top, 600);
        const LONG style = GetWindowLongW(window, GWL_STYLE);
        EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
        EXPECT_EQ(style & WS_THICKFRAME, WS_THICKFRAME);
        EXPECT_EQ(wintest::WindowText(window), L"Quillfern");
    }

    // Through the window procedure with the key really held, as a keyboard delivers it.
    static void PressAndRelease(WORD virtualKey) {
        wintest::SendKey(virtualKey, true);
        PumpMessages(100);
        wintest::SendKey(virtualKey, false);
        PumpMessages(100);
    }

    static void PressF11() { PressAndRelease(VK_F11); }

    static HWND window;
    static std::vector<SetupCall> creationCalls;
};

HWND MainWindowTest::window = nullptr;
std::vector<SetupCall> MainWindowTest::creationCalls;

TEST_F(MainWindowTest, StartsFullScreenWithoutFrame) {
    ExpectFullScreen();
    EXPECT_EQ(AppState.mainWindow, window);
    EXPECT_EQ(AppState.screenIndex, -1);
    EXPECT_GE(faketouch::Calls().registerCalls, 1);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    EXPECT_STREQ(className, L"Quillfern");
}

TEST_F(MainWindowTest, F11TogglesBetweenFullScreenAndTheNormalFrame) {
    PressF11();
    ExpectNormalFrame();
    PressF11();
    ExpectFullScreen();
}

TEST_F(MainWindowTest, F11AfterResizingTheFrameStillGivesFullScreenThen800x600) {
    PressF11();
    ExpectNormalFrame();
    SetWindowPos(window, nullptr, 50, 60, 1000, 500, SWP_NOZORDER);
    PumpMessages(50);
    PressF11();
    ExpectFullScreen();
    PressF11();
    ExpectNormalFrame();
    PressF11();
    ExpectFullScreen();
}

// The start screen's layout follows the client size, so a new size must repaint all of it.
TEST_F(MainWindowTest, SizeMessageInvalidatesTheWholeClientArea) {
    UpdateWindow(window);
    ValidateRect(window, nullptr);
    RECT pending{};
    ASSERT_FALSE(GetUpdateRect(window, &pending, FALSE));
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(SendMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom)),
              0);
    ASSERT_TRUE(GetUpdateRect(window, &pending, FALSE));
    EXPECT_TRUE(EqualRect(&pending, &client));
    UpdateWindow(window);
}

TEST_F(MainWindowTest, EscPostsQuitOnceAndRepeatsDoNothing) {
    wintest::SendKey(VK_ESCAPE, true);
    EXPECT_TRUE(QuitWithin(500));
    // A repeat of the held key (bit 30 set) runs nothing.
    EXPECT_EQ(SendMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0x40000001), 0);
    EXPECT_FALSE(QuitWithin(100));
    wintest::SendKey(VK_ESCAPE, false);
    PumpMessages(50);
}

TEST_F(MainWindowTest, KeyAlreadyReleasedDoesNothing) {
    // The commands read the keys held at that moment, not wParam.
    EXPECT_EQ(SendMessageW(window, WM_KEYDOWN, VK_ESCAPE, 1), 0);
    EXPECT_FALSE(QuitWithin(100));
}

TEST_F(MainWindowTest, KeyDownWhileLeftAltIsDownQuitsEvenOnRepeat) {
    wintest::SendKey(VK_LMENU, true);
    PumpMessages(100);
    DrainQuit();
    ASSERT_NE(GetKeyState(VK_LMENU) & 0x8000, 0);
    EXPECT_EQ(SendMessageW(window, WM_KEYDOWN, 'A', 0x40000001), 1);
    EXPECT_TRUE(QuitWithin(200));
    wintest::SendKey(VK_LMENU, false);
    PumpMessages(100);
    DrainQuit();
}

TEST_F(MainWindowTest, BackspaceAndF1MoveTheScreenIndex) {
    PressAndRelease(VK_BACK);
    EXPECT_EQ(AppState.screenIndex, -2);
    PressAndRelease(VK_BACK);
    EXPECT_EQ(AppState.screenIndex, -3);
    PressAndRelease(VK_F1);
    EXPECT_EQ(AppState.screenIndex, -1);
}

TEST_F(MainWindowTest, AKeyReleasedBeforeItsMessageIsHandledDoesNothing) {
    // Down and up are queued before the window sees the key-down: the key is no longer held.
    wintest::TapKey(VK_BACK);
    PumpMessages(100);
    EXPECT_EQ(AppState.screenIndex, -1);
}

TEST_F(MainWindowTest, MessageResults) {
    EXPECT_EQ(SendMessageW(window, WM_ERASEBKGND, 0, 0), -1);
    EXPECT_EQ(SendMessageW(window, WM_COMMAND, 1, 0), 0);
    EXPECT_EQ(SendMessageW(window, WM_CONTEXTMENU, 0, 0), 0);
    // Alt+F4 arrives as WM_CLOSE: quit about 100 ms later, and the window stays.
    const DWORD start = GetTickCount();
    EXPECT_EQ(SendMessageW(window, WM_CLOSE, 0, 0), 0);
    EXPECT_GE(GetTickCount() - start, 90u);
    EXPECT_TRUE(QuitWithin(100));
    EXPECT_TRUE(IsWindow(window));
}

} // namespace

namespace {

// Before the first full-screen placement the window still has the caption it was created with.
bool BeforeFullScreen(const SetupCall& call) {
    return (call.style & WS_CAPTION) == WS_CAPTION;
}

TEST_F(MainWindowTest, CreationKeepsTheSystemOutBeforeTheFirstFullScreenPlacement) {
    std::vector<ULONG> feedbackTypes;
    int edge = -1;
    int registration = -1;
    for (size_t i = 0; i < creationCalls.size(); ++i) {
        const SetupCall& call = creationCalls[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(call.window, window);
        switch (call.kind) {
        case SetupCall::Kind::Feedback:
            EXPECT_TRUE(BeforeFullScreen(call));
            EXPECT_FALSE(call.enabled);
            feedbackTypes.push_back(call.value);
            break;
        case SetupCall::Kind::EdgeGestures:
            EXPECT_TRUE(BeforeFullScreen(call));
            edge = static_cast<int>(i);
            break;
        case SetupCall::Kind::Register:
            // As the window has always registered: flags 0, once it is full screen.
            EXPECT_FALSE(BeforeFullScreen(call));
            EXPECT_EQ(call.value, 0u);
            if (registration < 0) {
                registration = static_cast<int>(i);
            }
            break;
        }
    }
    // Every touch and pen feedback type, contact visualization (1) to press-and-tap (11).
    EXPECT_EQ(feedbackTypes, (std::vector<ULONG>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_GE(edge, 0);
    EXPECT_GT(registration, edge);
}

TEST_F(MainWindowTest, TheTabletPropertyAndTheGestureStatusAnswerHoldTheMask) {
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(GetPropW(window, L"MicrosoftTabletPenServiceProperty")),
              kTabletMask);
    EXPECT_EQ(SendMessageW(window, 0x02CC, 0, 0), static_cast<LRESULT>(kTabletMask));
}

// Palm contacts and unbuffered touch-downs while anything measures, flags 0 again after.
TEST_F(MainWindowTest, RegistrationFlagsFollowTheFiguresAndTheGuidedChecks) {
    const size_t before = faketouch::Calls().registeredFlags.size();
    const struct {
        WORD key;
        bool measuring;
    } steps[] = {
        {'I', true}, {'I', false}, // the figures on and off
        {'G', true}, {'H', true},  // the grid, then the watch in its place
        {'H', true}, {'H', false}, // ended early, then left
        {'A', true}, {'I', true},  // the accuracy check with the figures
        {'A', true}, {'I', false}, // the check left, the figures still on; then off
    };
    std::vector<ULONG> expected;
    ULONG current = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(1, static_cast<char>(step.key)));
        PressAndRelease(step.key);
        const bool measuring = DiagnosticsReadoutOn() || ShownGuidedCheck() != GuidedCheck::None;
        EXPECT_EQ(measuring, step.measuring);
        const ULONG flags = measuring ? kMeasuringFlags : 0;
        if (flags != current) {
            expected.push_back(flags);
            current = flags;
        }
        EXPECT_EQ(faketouch::Calls().registeredFlags.back(), current);
    }
    const std::vector<ULONG>& all = faketouch::Calls().registeredFlags;
    EXPECT_EQ(std::vector<ULONG>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()),
              expected);
    EXPECT_EQ(expected.size(), 6u);
    EXPECT_FALSE(DiagnosticsReadoutOn());
    EXPECT_EQ(ShownGuidedCheck(), GuidedCheck::None);
}

// Contacts down when the window loses the input end in the figures as interrupted; what still
// comes of them is no new contact. The contact table keeps them, as it always has.
TEST_F(MainWindowTest, LosingTheInputEndsTheContactsDownAsInterrupted) {
    ResetDiagnostics();
    const struct {
        const char* name;
        UINT message;
        WPARAM wParam;
    } losses[] = {
        {"deactivated", WM_ACTIVATE, WA_INACTIVE},
        {"mode cancelled", WM_CANCELMODE, 0},
    };
    DWORD id = 60;
    for (const auto& loss : losses) {
        SCOPED_TRACE(loss.name);
        ResetDiagnostics();
        faketouch::SendTouch(window,
                             {faketouch::Down(id, 300, 300), faketouch::Down(id + 1, 500, 300)});
        ASSERT_EQ(DiagnosticsStatistics().ActiveCount(), 2);
        SendMessageW(window, loss.message, loss.wParam, 0);
        const TouchStatistics& figures = DiagnosticsStatistics();
        EXPECT_EQ(figures.ActiveCount(), 0);
        ASSERT_EQ(figures.Finished().size(), 2u);
        for (const ContactFigures& contact : figures.Finished()) {
            EXPECT_EQ(contact.end, ContactEnd::Interrupted);
        }
        EXPECT_EQ(AppState.touchContacts[0].id, id);
        EXPECT_EQ(AppState.touchContacts[1].id, id + 1);

        // Moves and the lift of an ended contact are its remnants; a down is a new contact.
        faketouch::SendTouch(window,
                             {faketouch::Move(id, 310, 300), faketouch::Up(id + 1, 500, 300)});
        EXPECT_EQ(DiagnosticsStatistics().ActiveCount(), 0);
        EXPECT_EQ(DiagnosticsStatistics().Finished().size(), 2u);
        faketouch::SendTouch(window,
                             {faketouch::Up(id, 310, 300), faketouch::Down(id + 1, 700, 300)});
        EXPECT_EQ(DiagnosticsStatistics().ActiveCount(), 1);
        faketouch::SendTouch(window, {faketouch::Up(id + 1, 700, 300)});
        EXPECT_EQ(DiagnosticsStatistics().StuckCount(), 0);
        EXPECT_FALSE(AnyContactActive(AppState.touchContacts));
        id += 10;
    }
    // Activation itself ends nothing.
    faketouch::SendTouch(window, {faketouch::Down(90, 300, 300)});
    SendMessageW(window, WM_ACTIVATE, WA_ACTIVE, 0);
    EXPECT_EQ(DiagnosticsStatistics().ActiveCount(), 1);
    faketouch::SendTouch(window, {faketouch::Up(90, 300, 300)});
    SetForegroundWindow(window);
    PumpMessages(50);
}

// Points the ms-settings protocol at this test program, which records what it is started with,
// and takes it away again.
class SettingsPageRecorder {
  public:
    explicit SettingsPageRecorder(const std::wstring& log) {
        HKEY probe = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, L"ms-settings", 0, KEY_READ, &probe) ==
            ERROR_SUCCESS) {
            RegCloseKey(probe); // the system's own: leave it alone
            return;
        }
        const std::wstring command = wintest::RecorderCommand(log);
        made_ = Set(L"ms-settings", nullptr, L"URL:ms-settings") &&
                Set(L"ms-settings", L"URL Protocol", L"") &&
                Set(L"ms-settings\\shell\\open\\command", nullptr, command);
    }
    ~SettingsPageRecorder() {
        if (made_) {
            RegDeleteTreeW(HKEY_CLASSES_ROOT, L"ms-settings");
        }
    }
    SettingsPageRecorder(const SettingsPageRecorder&) = delete;
    SettingsPageRecorder& operator=(const SettingsPageRecorder&) = delete;
    bool Ready() const { return made_; }

  private:
    static bool Set(const wchar_t* path, const wchar_t* name, const std::wstring& value) {
        HKEY key = nullptr;
        if (RegCreateKeyExW(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                            nullptr) != ERROR_SUCCESS) {
            return false;
        }
        const bool set =
            RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) ==
            ERROR_SUCCESS;
        RegCloseKey(key);
        return set;
    }
    bool made_ = false;
};

TEST_F(MainWindowTest, WOpensTheSystemsTouchSettingsAndTheProgramStays) {
    const std::wstring log = wintest::MakeTempFolder(L"touchsettings") + L"\\opened.txt";
    SettingsPageRecorder recorder(log);
    if (!recorder.Ready()) {
        GTEST_SKIP() << "the system has its own ms-settings handler";
    }
    PressAndRelease('W');
    const std::optional<std::wstring> opened = wintest::WaitForRecordedArguments(log, 5000);
    ASSERT_TRUE(opened.has_value()) << "nothing was opened";
    EXPECT_EQ(*opened, L"ms-settings:devices-touch\n");
    EXPECT_FALSE(QuitWithin(100));
    EXPECT_TRUE(IsWindow(window));
}

} // namespace
