#pragma once
// The system's touch functions, bound at run time so the program starts where they are missing.

#include <windows.h>

#include "touch/win32/PointerRecords.h"

BOOL TouchApiRegisterWindow(HWND window, ULONG flags);
BOOL TouchApiGetInputInfo(HTOUCHINPUT input, UINT count, PTOUCHINPUT inputs, int recordSize);
BOOL TouchApiCloseInputHandle(HTOUCHINPUT input);

// SetWindowFeedbackSetting (user32, Windows 8 and later): whether the system draws its feedback
// of this type (a FEEDBACK_TYPE value) over the window. 0 where the function is missing.
BOOL TouchApiSetFeedback(HWND window, int feedbackType, BOOL enabled);
// Sets the window's edge-gesture property to true through its property store
// (SHGetPropertyStoreForWindow, shell32, Windows 7 and later), so that swipes in from the
// screen's edges stay with the window while it is full screen. 0 where that can't be done.
BOOL TouchApiDisableEdgeGestures(HWND window);

// The pointer functions (user32, Windows 8 and later), each 0 where it is missing. The history
// functions answer only for the pointer message the thread handles now; they return the frames
// coalesced into it, newest first, each frame's contacts side by side.
BOOL TouchApiGetPointerType(UINT32 pointerId, POINTER_INPUT_TYPE* type);
BOOL TouchApiGetPointerFrameTouchInfoHistory(UINT32 pointerId, UINT32* entries, UINT32* pointers,
                                             POINTER_TOUCH_INFO* touchInfo);
BOOL TouchApiGetPointerFramePenInfoHistory(UINT32 pointerId, UINT32* entries, UINT32* pointers,
                                           POINTER_PEN_INFO* penInfo);
// The device's extent in HIMETRIC (0.01 mm) and the display rectangle it maps to, in pixels.
BOOL TouchApiGetPointerDeviceRects(HANDLE device, RECT* deviceRect, RECT* displayRect);
BOOL TouchApiGetPointerDevices(UINT32* count, POINTER_DEVICE_INFO* devices);
