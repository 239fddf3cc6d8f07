/*
 * Stands in for the TouchApi bindings, keeping its state in this file, and lets tests drive the
 * real window procedure through SendMessageW. Touch inputs are stored in pending under a fresh
 * handle before WM_TOUCH is sent, so the procedure's reads and closes during the message find
 * them. A pointer message stores its history newest first and marks the pointer current only while
 * the message is handled, so the history functions answer only from inside it. Counters record the
 * binding calls for tests to check, and Reset clears the state between tests.
 */
#include "tests/support/FakeTouch.h"

#include <map>

#include "touch/win32/TouchApi.h"

namespace faketouch {
namespace {

Counters counters;
BOOL registrationResult = TRUE;
bool failNextRead = false;
// These are the inputs of each WM_TOUCH handle that has been sent and not yet closed. A read
// leaves the entry in place.
std::map<HTOUCHINPUT, std::vector<TOUCHINPUT>> pending;
// Reset leaves this counter as it is, so handles keep rising across tests and never repeat.
UINT_PTR nextHandle = 0x1000;

// The pointer message being handled: its pointer and its history, newest first.
bool pointerApiPresent = true;
UINT32 currentPointer = 0;
bool pointerCurrent = false;
std::vector<Frame> currentHistory;
// SendPointer fills this and keeps it after the message, so GetPointerType still answers later.
// Only Reset clears it.
std::map<UINT32, POINTER_INPUT_TYPE> pointerTypes;
std::vector<POINTER_DEVICE_INFO> pointerDevices;
std::map<HANDLE, std::pair<RECT, RECT>> deviceRects;
// Counts only the reads that filled records, not the calls that just ask for sizes.
int historyReads = 0;

TOUCHINPUT Make(DWORD id, LONG screenX, LONG screenY, DWORD flags) {
    TOUCHINPUT input = {};
    // The system reports hundredths of a pixel.
    input.x = screenX * 100;
    input.y = screenY * 100;
    input.dwID = id;
    input.dwFlags = flags;
    return input;
}

} // namespace

void Reset() {
    counters = {};
    registrationResult = TRUE;
    failNextRead = false;
    pending.clear();
    pointerApiPresent = true;
    pointerCurrent = false;
    currentHistory.clear();
    pointerTypes.clear();
    pointerDevices.clear();
    deviceRects.clear();
    historyReads = 0;
}

const Counters& Calls() {
    return counters;
}

void SetRegistrationResult(BOOL result) {
    registrationResult = result;
}

void FailNextRead() {
    failNextRead = true;
}

TOUCHINPUT Down(DWORD id, LONG screenX, LONG screenY) {
    return Make(id, screenX, screenY, TOUCHEVENTF_DOWN | TOUCHEVENTF_INRANGE);
}

TOUCHINPUT Move(DWORD id, LONG screenX, LONG screenY) {
    return Make(id, screenX, screenY, TOUCHEVENTF_MOVE | TOUCHEVENTF_INRANGE);
}

// Up leaves TOUCHEVENTF_INRANGE off, while Down and Move set it.
TOUCHINPUT Up(DWORD id, LONG screenX, LONG screenY) {
    return Make(id, screenX, screenY, TOUCHEVENTF_UP);
}

// ---- For the touch diagnostics.

TOUCHINPUT WithTime(TOUCHINPUT input, DWORD timeMs) {
    input.dwTime = timeMs;
    return input;
}

TOUCHINPUT WithContactSize(TOUCHINPUT input, DWORD width, DWORD height) {
    input.cxContact = width;
    input.cyContact = height;
    input.dwMask |= TOUCHINPUTMASKF_CONTACTAREA;
    return input;
}

TOUCHINPUT WithFlags(TOUCHINPUT input, DWORD flags) {
    input.dwFlags |= flags;
    return input;
}

TOUCHINPUT WithPosition(TOUCHINPUT input, LONG x100, LONG y100) {
    input.x = x100;
    input.y = y100;
    return input;
}

LRESULT SendTouch(HWND window, const std::vector<TOUCHINPUT>& inputs) {
    // The handle is stored before the message is sent, since the window procedure reads it through
    // TouchApiGetInputInfo while SendMessageW runs. The count in wParam is the number of inputs
    // that read must ask for.
    const auto handle = reinterpret_cast<HTOUCHINPUT>(nextHandle++);
    pending[handle] = inputs;
    counters.sentHandles.push_back(handle);
    return SendMessageW(window, WM_TOUCH, MAKEWPARAM(inputs.size(), 0),
                        reinterpret_cast<LPARAM>(handle));
}

// ---- Pointer messages.

namespace {

POINTER_INFO MakePointer(POINTER_INPUT_TYPE type, UINT32 id, POINTER_FLAGS flags, LONG x, LONG y) {
    POINTER_INFO info = {};
    info.pointerType = type;
    info.pointerId = id;
    info.pointerFlags = flags;
    info.ptPixelLocation = {x, y};
    // Raw and handed-on positions start out equal; WithPredicted moves only the handed-on one.
    info.ptPixelLocationRaw = {x, y};
    // Without the device's rectangles the HIMETRIC positions map to nothing.
    info.ptHimetricLocation = {x * 26, y * 26};
    info.ptHimetricLocationRaw = {x * 26, y * 26};
    return info;
}

int64_t PerformanceFrequency() {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

// The frame's contacts with its id, time, device and the window stamped in.
template <typename Record>
void Stamp(std::vector<Record>& records, const Frame& frame, HANDLE device, HWND window,
           UINT32 historyCount) {
    const int64_t frequency = PerformanceFrequency();
    for (Record& record : records) {
        POINTER_INFO& info = record.pointerInfo;
        info.frameId = frame.id;
        info.sourceDevice = device;
        info.hwndTarget = window;
        info.dwTime = frame.timeMs;
        info.historyCount = historyCount;
        // Whole seconds and the remainder are scaled separately, so the full product of timeUs and
        // frequency is never formed. For example, at 10,000,000 Hz, 2,500,000 us gives 20,000,000
        // + 5,000,000 = 25,000,000 counts.
        info.PerformanceCount = static_cast<UINT64>(frame.timeUs / 1000000 * frequency +
                                                    frame.timeUs % 1000000 * frequency / 1000000);
    }
}

UINT MessageOf(POINTER_FLAGS flags) {
    // DOWN is tested first, so a contact flagged both down and up is sent as WM_POINTERDOWN. A
    // contact with neither flag is sent as an update.
    if (flags & POINTER_FLAG_DOWN) {
        return WM_POINTERDOWN;
    }
    return (flags & POINTER_FLAG_UP) ? WM_POINTERUP : WM_POINTERUPDATE;
}

TOUCHINPUT AsTouchInput(const POINTER_TOUCH_INFO& contact, DWORD timeMs) {
    const POINTER_INFO& info = contact.pointerInfo;
    TOUCHINPUT input = {};
    // Uses the handed-on position, so a contact given WithPredicted appears in WM_TOUCH at the
    // predicted point, not the raw one.
    input.x = info.ptPixelLocation.x * 100;
    input.y = info.ptPixelLocation.y * 100;
    input.dwID = info.pointerId;
    input.dwTime = timeMs;
    if (info.pointerFlags & POINTER_FLAG_DOWN) {
        input.dwFlags |= TOUCHEVENTF_DOWN;
    } else if (info.pointerFlags & POINTER_FLAG_UP) {
        input.dwFlags |= TOUCHEVENTF_UP;
    } else {
        input.dwFlags |= TOUCHEVENTF_MOVE;
    }
    if (info.pointerFlags & POINTER_FLAG_INRANGE) {
        input.dwFlags |= TOUCHEVENTF_INRANGE;
    }
    if (info.pointerFlags & POINTER_FLAG_PRIMARY) {
        input.dwFlags |= TOUCHEVENTF_PRIMARY;
    }
    return input;
}

} // namespace

POINTER_TOUCH_INFO TouchPointer(UINT32 id, POINTER_FLAGS flags, LONG screenX, LONG screenY) {
    POINTER_TOUCH_INFO contact = {};
    contact.pointerInfo = MakePointer(PT_TOUCH, id, flags, screenX, screenY);
    return contact;
}

POINTER_TOUCH_INFO WithPredicted(POINTER_TOUCH_INFO contact, LONG screenX, LONG screenY) {
    contact.pointerInfo.ptPixelLocation = {screenX, screenY};
    contact.pointerInfo.ptHimetricLocation = {screenX * 26, screenY * 26};
    return contact;
}

POINTER_PEN_INFO PenPointer(UINT32 id, POINTER_FLAGS flags, LONG screenX, LONG screenY,
                            UINT32 pressure, INT32 tiltX, INT32 tiltY, UINT32 rotation,
                            PEN_FLAGS penFlags) {
    POINTER_PEN_INFO contact = {};
    contact.pointerInfo = MakePointer(PT_PEN, id, flags, screenX, screenY);
    contact.penFlags = penFlags;
    contact.penMask = PEN_MASK_PRESSURE | PEN_MASK_ROTATION | PEN_MASK_TILT_X | PEN_MASK_TILT_Y;
    contact.pressure = pressure;
    contact.rotation = rotation;
    contact.tiltX = tiltX;
    contact.tiltY = tiltY;
    return contact;
}

LRESULT SendPointer(HWND window, UINT message, UINT32 pointerId,
                    const std::vector<Frame>& history) {
    // Newest first, as the system's history functions give them.
    currentHistory.assign(history.rbegin(), history.rend());
    // Every record of every frame gets the full count as historyCount, the same number the history
    // reads return in entries.
    const UINT32 count = static_cast<UINT32>(currentHistory.size());
    for (Frame& frame : currentHistory) {
        const bool pen = !frame.pen.empty();
        // A frame with any pen contact defaults to the pen device.
        const HANDLE device = frame.device ? frame.device : (pen ? kPenDevice : kTouchDevice);
        Stamp(frame.touch, frame, device, window, count);
        Stamp(frame.pen, frame, device, window, count);
        for (const POINTER_TOUCH_INFO& contact : frame.touch) {
            // Types are recorded before sending, so GetPointerType answers for any id in the
            // history during the message.
            pointerTypes[contact.pointerInfo.pointerId] = PT_TOUCH;
        }
        for (const POINTER_PEN_INFO& contact : frame.pen) {
            pointerTypes[contact.pointerInfo.pointerId] = PT_PEN;
        }
    }
    currentPointer = pointerId;
    // The pointer is current only while SendMessageW runs; a history read after it returns FALSE.
    pointerCurrent = true;
    const LRESULT result = SendMessageW(window, message, MAKEWPARAM(pointerId, 0), 0);
    pointerCurrent = false;
    return result;
}

void SendFrameAsTouch(HWND window, const Frame& frame) {
    // A pen-only frame makes no WM_TOUCH.
    if (frame.touch.empty()) {
        return;
    }
    std::vector<TOUCHINPUT> inputs;
    for (const POINTER_TOUCH_INFO& contact : frame.touch) {
        inputs.push_back(AsTouchInput(contact, frame.timeMs));
    }
    SendTouch(window, inputs);
}

void SendFrames(HWND window, const std::vector<Frame>& history) {
    if (history.empty()) {
        return;
    }
    const Frame& newest = history.back();
    // Sends one message per contact of the newest frame, each storing the same history again;
    // touch contacts come before pen ones.
    for (const POINTER_TOUCH_INFO& contact : newest.touch) {
        SendPointer(window, MessageOf(contact.pointerInfo.pointerFlags),
                    contact.pointerInfo.pointerId, history);
    }
    for (const POINTER_PEN_INFO& contact : newest.pen) {
        SendPointer(window, MessageOf(contact.pointerInfo.pointerFlags),
                    contact.pointerInfo.pointerId, history);
    }
    // Then sends one WM_TOUCH per frame, oldest first, after all the pointer messages.
    for (const Frame& frame : history) {
        SendFrameAsTouch(window, frame);
    }
}

LRESULT SendCaptureLost(HWND window, UINT32 pointerId) {
    // With an empty history, every history read during this message fails, while GetPointerType
    // still answers for ids seen earlier.
    currentHistory.clear();
    currentPointer = pointerId;
    pointerCurrent = true;
    // Taken by the desktop: another window than this one.
    const LRESULT result = SendMessageW(window, WM_POINTERCAPTURECHANGED, MAKEWPARAM(pointerId, 0),
                                        reinterpret_cast<LPARAM>(GetDesktopWindow()));
    pointerCurrent = false;
    return result;
}

void SetPointerApiPresent(bool present) {
    pointerApiPresent = present;
}

void SetPointerDevices(const std::vector<POINTER_DEVICE_INFO>& devices) {
    pointerDevices = devices;
}

void SetPointerDeviceRects(HANDLE device, RECT himetric, RECT display) {
    deviceRects[device] = {himetric, display};
}

int PointerHistoryReads() {
    return historyReads;
}

} // namespace faketouch

using namespace faketouch;

namespace {

// The current message's history for a history function: sizes when records is null.
template <typename Record>
BOOL ReadHistory(UINT32 pointerId, UINT32* entries, UINT32* pointers, Record* records,
                 std::vector<Record> Frame::*contacts) {
    // Fails outside a message, for another pointer, with no history, or when either counter
    // pointer is null.
    if (!pointerApiPresent || !pointerCurrent || pointerId != currentPointer ||
        currentHistory.empty() || !entries || !pointers) {
        return FALSE;
    }
    const UINT32 rows = static_cast<UINT32>(currentHistory.size());
    // The column count comes from the newest frame. A pen read on touch frames finds 0 columns and
    // fails.
    const UINT32 columns = static_cast<UINT32>((currentHistory.front().*contacts).size());
    // The system's frames hold every contact of the device: a test's frames must too.
    for (const Frame& frame : currentHistory) {
        if ((frame.*contacts).size() != columns || columns == 0) {
            return FALSE;
        }
    }
    if (records) {
        // A buffer narrower than one frame makes the read fail instead of cutting contacts, unlike
        // rows, which are cut to *entries.
        if (*pointers < columns) {
            return FALSE;
        }
        const UINT32 filled = *entries < rows ? *entries : rows;
        for (UINT32 row = 0; row < filled; ++row) {
            const std::vector<Record>& frame = currentHistory[row].*contacts;
            for (UINT32 column = 0; column < columns; ++column) {
                // Records are laid out row by row, newest frame first. With 3 frames of 2 contacts
                // and *entries of 2, records 0 to 3 are filled from the two newest frames, and the
                // call still reports 3 entries and 2 pointers.
                records[row * columns + column] = frame[column];
            }
        }
        ++historyReads;
    }
    *entries = rows;
    *pointers = columns;
    return TRUE;
}

} // namespace

namespace {

void RecordSetup(SetupCall::Kind kind, HWND window, ULONG value, BOOL enabled) {
    counters.setupCalls.push_back(
        {kind, window, value, enabled, window ? GetWindowLongW(window, GWL_STYLE) : 0});
}

} // namespace

BOOL TouchApiRegisterWindow(HWND window, ULONG flags) {
    ++counters.registerCalls;
    counters.registeredFlags.push_back(flags);
    RecordSetup(SetupCall::Kind::Register, window, flags, FALSE);
    // The call is recorded even when the result is set to fail.
    return registrationResult;
}

BOOL TouchApiSetFeedback(HWND window, int feedbackType, BOOL enabled) {
    RecordSetup(SetupCall::Kind::Feedback, window, static_cast<ULONG>(feedbackType), enabled);
    return TRUE;
}

BOOL TouchApiDisableEdgeGestures(HWND window) {
    RecordSetup(SetupCall::Kind::EdgeGestures, window, 0, TRUE);
    return TRUE;
}

BOOL TouchApiGetInputInfo(HTOUCHINPUT input, UINT count, PTOUCHINPUT inputs, int recordSize) {
    ++counters.readCalls;
    const auto found = pending.find(input);
    // count must match the number of inputs sent under this handle, and recordSize must be
    // sizeof(TOUCHINPUT).
    if (failNextRead || found == pending.end() || recordSize != sizeof(TOUCHINPUT) ||
        count != found->second.size()) {
        // Any failed read clears the forced failure, so FailNextRead affects at most one read.
        failNextRead = false;
        return FALSE;
    }
    for (UINT i = 0; i < count; ++i) {
        inputs[i] = found->second[i];
    }
    return TRUE;
}

BOOL TouchApiCloseInputHandle(HTOUCHINPUT input) {
    ++counters.closeCalls;
    counters.closedHandles.push_back(input);
    // A handle closed twice, or never sent, is still counted and listed but returns FALSE.
    return pending.erase(input) ? TRUE : FALSE;
}

BOOL TouchApiGetPointerType(UINT32 pointerId, POINTER_INPUT_TYPE* type) {
    const auto found = pointerTypes.find(pointerId);
    if (!pointerApiPresent || found == pointerTypes.end() || !type) {
        return FALSE;
    }
    *type = found->second;
    return TRUE;
}

BOOL TouchApiGetPointerFrameTouchInfoHistory(UINT32 pointerId, UINT32* entries, UINT32* pointers,
                                             POINTER_TOUCH_INFO* touchInfo) {
    return ReadHistory(pointerId, entries, pointers, touchInfo, &Frame::touch);
}

BOOL TouchApiGetPointerFramePenInfoHistory(UINT32 pointerId, UINT32* entries, UINT32* pointers,
                                           POINTER_PEN_INFO* penInfo) {
    return ReadHistory(pointerId, entries, pointers, penInfo, &Frame::pen);
}

BOOL TouchApiGetPointerDeviceRects(HANDLE device, RECT* deviceRect, RECT* displayRect) {
    const auto found = deviceRects.find(device);
    if (!pointerApiPresent || found == deviceRects.end()) {
        return FALSE;
    }
    *deviceRect = found->second.first;
    *displayRect = found->second.second;
    return TRUE;
}

BOOL TouchApiGetPointerDevices(UINT32* count, POINTER_DEVICE_INFO* devices) {
    if (!pointerApiPresent || !count) {
        return FALSE;
    }
    if (devices) {
        // Copies at most *count devices. The full number goes back in *count either way, and a
        // null devices pointer only asks for that number.
        const UINT32 n =
            *count < pointerDevices.size() ? *count : static_cast<UINT32>(pointerDevices.size());
        for (UINT32 i = 0; i < n; ++i) {
            devices[i] = pointerDevices[i];
        }
    }
    *count = static_cast<UINT32>(pointerDevices.size());
    return TRUE;
}
