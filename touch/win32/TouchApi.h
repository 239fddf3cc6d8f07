#pragma once
// The system's touch functions, bound at run time so the program starts where they are missing.

#include <windows.h>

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
