#pragma once
// A substitute touch source for the test programs: stands in for the touch binding, so a test
// can deliver WM_TOUCH and pointer messages with inputs of its choosing to the real window
// procedure.

#include <windows.h>

#include <cstdint>
#include <vector>

#include "touch/win32/PointerRecords.h"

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

// ---- Pointer messages (Windows 8 and later), which Wine never sends: a frame of the digitizer
// is one message per contact, each of which reads the frame and every frame coalesced into it.

// The flags of a finger's frames, as the system sets them for a confident contact.
inline constexpr POINTER_FLAGS kPointerDown = POINTER_FLAG_NEW | POINTER_FLAG_INRANGE |
                                              POINTER_FLAG_INCONTACT | POINTER_FLAG_CONFIDENCE |
                                              POINTER_FLAG_DOWN;
inline constexpr POINTER_FLAGS kPointerMove =
    POINTER_FLAG_INRANGE | POINTER_FLAG_INCONTACT | POINTER_FLAG_CONFIDENCE | POINTER_FLAG_UPDATE;
inline constexpr POINTER_FLAGS kPointerUp = POINTER_FLAG_CONFIDENCE | POINTER_FLAG_UP;

inline const HANDLE kTouchDevice = reinterpret_cast<HANDLE>(0xD1);
inline const HANDLE kPenDevice = reinterpret_cast<HANDLE>(0xD2);

// A finger's contact in a frame at screen pixels: raw and handed-on (predicted) positions alike.
POINTER_TOUCH_INFO TouchPointer(UINT32 id, POINTER_FLAGS flags, LONG screenX, LONG screenY);
// The handed-on position ahead of the raw one.
POINTER_TOUCH_INFO WithPredicted(POINTER_TOUCH_INFO contact, LONG screenX, LONG screenY);
// A pen's contact: pressure, tilt, rotation and pen flags all reported.
POINTER_PEN_INFO PenPointer(UINT32 id, POINTER_FLAGS flags, LONG screenX, LONG screenY,
                            UINT32 pressure, INT32 tiltX, INT32 tiltY, UINT32 rotation,
                            PEN_FLAGS penFlags);

// One digitizer frame: its contacts get its id, time and device.
struct Frame {
    UINT32 id = 0;
    int64_t timeUs = 0; // PerformanceCount, in microseconds of the fake's counter
    DWORD timeMs = 0;   // dwTime
    std::vector<POINTER_TOUCH_INFO> touch;
    std::vector<POINTER_PEN_INFO> pen; // a pen frame has no touch contacts
    HANDLE device = nullptr;           // kTouchDevice or kPenDevice when not given
};

// Sends one pointer message for this pointer whose history holds the frames (oldest first) and
// returns the window procedure's result.
LRESULT SendPointer(HWND window, UINT message, UINT32 pointerId, const std::vector<Frame>& history);
// As the system delivers frames to a window: a pointer message for each contact of the newest
// frame (down, update or up by its flags), each with the whole history, then, for touch, a
// WM_TOUCH of each frame as DefWindowProc makes it on Windows (Wine makes none).
void SendFrames(HWND window, const std::vector<Frame>& history);
// The WM_TOUCH of one frame alone, as SendFrames sends it.
void SendFrameAsTouch(HWND window, const Frame& frame);
// The window loses the capture of a pointer to another window.
LRESULT SendCaptureLost(HWND window, UINT32 pointerId);

// Where the pointer functions are missing (Windows 7), every one of them fails.
void SetPointerApiPresent(bool present);
// What GetPointerDevices lists and GetPointerDeviceRects says of a device.
void SetPointerDevices(const std::vector<POINTER_DEVICE_INFO>& devices);
void SetPointerDeviceRects(HANDLE device, RECT himetric, RECT display);
// How many history reads were answered.
int PointerHistoryReads();

} // namespace faketouch
