#pragma once
// A substitute touch source for the test programs: stands in for the touch binding, so a test
// can deliver WM_TOUCH messages with inputs of its choosing to the real window procedure.

#include <windows.h>

#include <vector>

namespace faketouch {

// One call of a binding that sets the window up, in the order they came, with the window's
// style at that moment (before the first full-screen placement it still has its caption).
struct SetupCall {
    enum class Kind { Register, Feedback, EdgeGestures };
    Kind kind;
    HWND window;
    ULONG value;  // the flags of a registration, the type of a feedback setting
    BOOL enabled; // of a feedback setting
    LONG style;
};

struct Counters {
    int registerCalls = 0;
    int readCalls = 0;
    int closeCalls = 0;
    std::vector<HTOUCHINPUT> sentHandles; // in the order SendTouch delivered them
    std::vector<HTOUCHINPUT> closedHandles;
    std::vector<SetupCall> setupCalls;
    std::vector<ULONG> registeredFlags; // of every registration, in order
};

void Reset();
const Counters& Calls();
void SetRegistrationResult(BOOL result);
void FailNextRead();

TOUCHINPUT Down(DWORD id, LONG screenX, LONG screenY);
TOUCHINPUT Move(DWORD id, LONG screenX, LONG screenY);
TOUCHINPUT Up(DWORD id, LONG screenX, LONG screenY);

// ---- For the touch diagnostics: the fields the plain inputs above leave at zero.
// The system's input time in milliseconds (dwTime).
TOUCHINPUT WithTime(TOUCHINPUT input, DWORD timeMs);
// Contact size in hundredths of a pixel, with TOUCHINPUTMASKF_CONTACTAREA set.
TOUCHINPUT WithContactSize(TOUCHINPUT input, DWORD width, DWORD height);
// Extra TOUCHEVENTF_* bits (primary, palm, pen).
TOUCHINPUT WithFlags(TOUCHINPUT input, DWORD flags);
// A position in hundredths of a pixel, for positions between whole pixels.
TOUCHINPUT WithPosition(TOUCHINPUT input, LONG x100, LONG y100);

// Sends one WM_TOUCH message carrying these inputs (positions in screen pixels) and
// returns the window procedure's result.
LRESULT SendTouch(HWND window, const std::vector<TOUCHINPUT>& inputs);

} // namespace faketouch
