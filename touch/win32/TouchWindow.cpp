#include "touch/win32/TouchWindow.h"

#include "touch/win32/TouchApi.h"

namespace {

// FEEDBACK_TYPE: every touch and pen type, from contact visualization (1) to press-and-tap (11).
constexpr int kFirstFeedbackType = 1;
constexpr int kLastFeedbackType = 11;

constexpr ULONG kMeasuringFlags = TWF_WANTPALM | TWF_FINETOUCH;

HWND registeredWindow = nullptr;
ULONG registeredFlags = 0;

} // namespace

void KeepSystemOutOfTouchWindow(HWND window) {
    for (int type = kFirstFeedbackType; type <= kLastFeedbackType; ++type) {
        TouchApiSetFeedback(window, type, FALSE);
    }
    // The documented way: the atom exists while the property is set by its name.
    const ATOM atom = GlobalAddAtomW(kTabletPropertyName);
    SetPropW(window, kTabletPropertyName,
             reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(kTabletGestureMask)));
    GlobalDeleteAtom(atom);
    TouchApiDisableEdgeGestures(window);
}

void ReleaseTouchWindow(HWND window) {
    RemovePropW(window, kTabletPropertyName);
    if (window == registeredWindow) {
        registeredWindow = nullptr;
    }
}

BOOL RegisterTouchInput(HWND window) {
    const BOOL registered = TouchApiRegisterWindow(window, 0);
    registeredWindow = registered ? window : nullptr;
    registeredFlags = 0;
    return registered;
}

void SetTouchMeasuring(HWND window, bool measuring) {
    const ULONG flags = measuring ? kMeasuringFlags : 0;
    if (!window || window != registeredWindow || flags == registeredFlags) {
        return;
    }
    // Registering again changes the flags of a registered window.
    if (TouchApiRegisterWindow(window, flags)) {
        registeredFlags = flags;
    }
}
