#pragma once
// The pointer messages of touch and pen (Windows 8 and later): every frame the digitizer reported
// since the last message, read through the touch binding. The window passes every pointer
// message on to DefWindowProcW, which makes WM_TOUCH of them, so the contact table and its
// circles stay WM_TOUCH's; the frames are for whoever measures.

#include <windows.h>

#include <optional>
#include <vector>

#include "touch/win32/PointerRecords.h"

// One pointer message's frames as the system's history gives them: newest first, each frame's
// contacts side by side.
struct PointerMessage {
    UINT message = 0;
    UINT32 pointerId = 0;
    POINTER_INPUT_TYPE type = 0; // PT_TOUCH or PT_PEN; PT_POINTER when a lost capture's is unknown
    UINT32 frames = 0;           // 0 for a lost capture
    UINT32 contacts = 0;         // in each frame
    const POINTER_TOUCH_INFO* touch = nullptr; // frames x contacts records, for PT_TOUCH
    const POINTER_PEN_INFO* pen = nullptr;     // for PT_PEN
    HWND captureTo = nullptr;                  // of a lost capture: the window that took it

    // The contact's record in the frame, counted from the newest (0).
    const POINTER_INFO& Info(UINT32 frame, UINT32 contact) const {
        const size_t at = static_cast<size_t>(frame) * contacts + contact;
        return touch ? touch[at].pointerInfo : pen[at].pointerInfo;
    }
};
using PointerMessageObserver = void (*)(HWND window, const PointerMessage& message);

// WM_POINTERDOWN, WM_POINTERUPDATE, WM_POINTERUP and WM_POINTERCAPTURECHANGED.
bool IsPointerMessage(UINT message);
// Reads the frames of a touch or pen pointer message and hands them to the observer; a lost
// capture is handed on without frames. Other pointers (mouse, touchpad), and messages whose
// frames can't be read, reach no observer.
void ReadPointerMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                        PointerMessageObserver observer);

struct PointerDeviceRects {
    RECT himetric; // the digitizer's extent, 0.01 mm
    RECT display;  // the display rectangle it maps to, pixels
};
std::optional<PointerDeviceRects> ReadPointerDeviceRects(HANDLE device);
// The system's pointer devices; nothing where the function is missing.
std::optional<std::vector<POINTER_DEVICE_INFO>> ReadPointerDevices();
