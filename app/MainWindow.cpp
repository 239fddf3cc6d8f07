#include "app/MainWindow.h"

#include "app/FullScreen.h"
#include "app/KeyCommands.h"
#include "diagnostics/win32/GuidedChecks.h"
#include "diagnostics/win32/TouchDiagnostics.h"
#include "lang/StringLookup.h"
#include "lang/win32/LanguageMenu.h"
#include "maint/win32/SelfRemoval.h"
#include "maint/win32/ShellShortcuts.h"
#include "platform/AppState.h"
#include "platform/WideText.h"
#include "screens/HelpText.h"
#include "screens/win32/StartScreen.h"
#include "speedtest/win32/SpeedTest.h"
#include "touch/win32/PointerInput.h"
#include "touch/win32/TouchPaint.h"
#include "touch/win32/TouchWindow.h"

namespace {

constexpr WORD kIconResource = 107;
constexpr StringId kTouchErrorCaption = 60;

bool KeyHeld(int virtualKey) {
    return (GetAsyncKeyState(virtualKey) & 0x8000) != 0;
}

void RunCommand(KeyCommand command) {
    switch (command) {
    case KeyCommand::Quit:
        PostQuitMessage(0);
        break;
    case KeyCommand::OpenMakerPage:
        OpenMakerPage();
        break;
    case KeyCommand::ScreenIndexBack:
        AppState.screenIndex -= 1;
        break;
    case KeyCommand::ShowStartScreen:
        AppState.screenIndex = -1;
        break;
    case KeyCommand::ToggleFullScreen:
        ToggleFullScreen();
        break;
    case KeyCommand::RemoveProgram:
        RemoveProgram();
        break;
    case KeyCommand::OpenTouchCalibration:
        OpenTouchCalibration();
        break;
    case KeyCommand::ExportTranslationTemplate:
        ExportTranslationTemplate();
        break;
    case KeyCommand::ToggleTouchReadout:
        ToggleDiagnosticsReadout(AppState.mainWindow);
        break;
    case KeyCommand::WriteTouchReport:
        WriteDiagnosticsReport(AppState.mainWindow);
        break;
    case KeyCommand::CoverageGridKey:
        PressCoverageGridKey(AppState.mainWindow);
        break;
    case KeyCommand::GhostWatchKey:
        PressGhostWatchKey(AppState.mainWindow);
        break;
    case KeyCommand::AccuracyCheckKey:
        PressAccuracyCheckKey(AppState.mainWindow);
        break;
    case KeyCommand::LineCheckKey:
        PressLineCheckKey(AppState.mainWindow);
        break;
    case KeyCommand::OpenTouchSettings:
        OpenTouchSettings();
        break;
    default:
        break;
    }
}

void OnCreate(HWND window) {
    AppState.mainWindow = window;
    // Before the first full-screen placement, which the edge-gesture property waits for.
    KeepSystemOutOfTouchWindow(window);
    ToggleFullScreen();
    ResetContacts(AppState.touchContacts);
    SetTouchFrameOverlay(&DiagnosticsReadoutOverlay);
    if (!RegisterTouchInput(window)) {
        // Held first: building the text looks up three more ids.
        const HeldString caption(kTouchErrorCaption);
        MessageBoxW(nullptr, AsWide(BuildTouchErrorText()), AsWide(caption.Get()), MB_OK);
    }
}

LRESULT OnPaint(HWND window) {
    // A guided check owns the window's pixels, contacts or not.
    if (ShownGuidedCheck() != GuidedCheck::None) {
        return PaintGuidedCheck(window);
    }
    // With the readout on, the touch picture stays after the last lift, so that the figures of
    // the stroke just finished can be read.
    if (AnyContactActive(AppState.touchContacts) ||
        (DiagnosticsReadoutOn() && !AppState.speedTestRunning.load())) {
        return PaintContacts(window);
    }
    if (AppState.speedTestRunning.load()) {
        // The worker draws; validate so the paint message does not come back at once.
        ValidateRect(window, nullptr);
        return 1;
    }
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(window, &paint);
    PaintScreen(dc, window);
    EndPaint(window, &paint);
    return 0;
}

LRESULT OnKeyDown(LPARAM lParam) {
    const KeyDownHandlers handlers{
        [] { return (GetKeyState(Vk::LeftAlt) & 0x8000) != 0; },
        KeyHeld,
        RunCommand,
    };
    return RunKeyDown(static_cast<uint32_t>(lParam), handlers);
}

// Palm contacts and unbuffered touch-downs while the window measures: with the figures on or
// any guided check shown.
void SyncTouchMeasuring(HWND window) {
    SetTouchMeasuring(window, DiagnosticsReadoutOn() || ShownGuidedCheck() != GuidedCheck::None);
}

LRESULT OnKeyUp(WPARAM wParam) {
    switch (KeyUpCommand(static_cast<int>(wParam))) {
    case KeyCommand::StartSpeedTest:
        if (AppState.speedTestRunning.load()) {
            return 1;
        }
        StartSpeedTest();
        AppState.screenIndex = -1;
        return 0;
    case KeyCommand::ShowLanguageMenu:
        AppState.screenIndex = -1;
        ShowLanguageMenu();
        return 1;
    default:
        return 0;
    }
}

} // namespace

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        OnCreate(window);
        return 0;
    case WM_SIZE:
        GuidedChecksClientResized(window);
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_PAINT:
        return OnPaint(window);
    case WM_CLOSE:
        // Not passed on: the window stays until the process ends.
        Sleep(100);
        PostQuitMessage(0);
        return 0;
    case WM_DESTROY:
        ReleaseTouchWindow(window);
        PostQuitMessage(0);
        return 0;
    case WM_ERASEBKGND:
        return -1;
    case WM_KEYDOWN: {
        const LRESULT result = OnKeyDown(lParam);
        SyncTouchMeasuring(window);
        return result;
    }
    case WM_KEYUP:
        return OnKeyUp(wParam);
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            DiagnosticsInputLost(window);
        }
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_CANCELMODE:
        DiagnosticsInputLost(window);
        return DefWindowProcW(window, message, wParam, lParam);
    case kTabletQuerySystemGestureStatus:
        return kTabletGestureMask;
    case WM_CONTEXTMENU:
    case WM_COMMAND:
        return 0;
    case WM_TOUCH:
        // The figures are fed side by side with the contact table, before it drops any input,
        // unless the pointer channel feeds them: no contact is counted twice.
        return HandleTouchMessage(window, wParam, lParam,
                                  DiagnosticsPointerChannelFeeds() ? nullptr
                                                                   : DiagnosticsFeedTouchInputs);
    case WM_POINTERDOWN:
    case WM_POINTERUPDATE:
    case WM_POINTERUP:
    case WM_POINTERCAPTURECHANGED:
        // Every pointer message is passed on unchanged: WM_TOUCH is made of it, and WM_TOUCH
        // alone drives the contact table and the circles.
        ReadPointerMessage(window, message, wParam, lParam, DiagnosticsFeedPointerMessage);
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_DISPLAYCHANGE:
        DiagnosticsDisplayChanged();
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_TIMER:
        HandleDiagnosticsTimer(window, wParam);
        HandleGuidedChecksTimer(window, wParam);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void RegisterMainWindowClass() {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = AppState.instance;
    windowClass.hIcon = LoadIconW(AppState.instance, MAKEINTRESOURCEW(kIconResource));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = kMainWindowClass;
    windowClass.hIconSm = LoadIconW(AppState.instance, MAKEINTRESOURCEW(kIconResource));
    RegisterClassExW(&windowClass);
}

HWND CreateMainWindow() {
    return CreateWindowExW(0, kMainWindowClass, kMainWindowTitle, WS_OVERLAPPEDWINDOW,
                           CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr, nullptr, AppState.instance,
                           nullptr);
}
