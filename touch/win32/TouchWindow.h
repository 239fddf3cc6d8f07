#pragma once
// The main window's touch setup, in one place for every touch channel: the system's own
// feedback and gestures kept out of the window, and the registration whose flags follow what
// the window measures. None of it changes a pixel the window draws.

#include <windows.h>

// The tablet property's mask, and the answer to WM_TABLET_QUERYSYSTEMGESTURESTATUS: no
// press-and-hold, no pen tap or barrel feedback, no flicks, no smooth scrolling, no flick
// fallback keys.
inline constexpr DWORD kTabletGestureMask =
    0x00000001 | 0x00000008 | 0x00000010 | 0x00010000 | 0x00080000 | 0x00100000;
inline constexpr UINT kTabletQuerySystemGestureStatus = 0x02CC;
inline constexpr wchar_t kTabletPropertyName[] = L"MicrosoftTabletPenServiceProperty";

// The system's touch and pen feedback off, the tablet property and the edge-gesture property
// set. Call before the window's first full-screen placement: the edge-gesture property is
// reported to act only when the window becomes full screen after it was set.
void KeepSystemOutOfTouchWindow(HWND window);
// Takes the tablet property off a window about to be destroyed.
void ReleaseTouchWindow(HWND window);

// The first registration, with flags 0 as the plain touch picture has always asked; its result.
BOOL RegisterTouchInput(HWND window);
// While the window measures (the figures, a guided check) palm contacts are asked for and
// touch-downs are not buffered (TWF_WANTPALM | TWF_FINETOUCH); otherwise flags 0 again. Only
// for a window whose registration succeeded, and only when the flags change.
void SetTouchMeasuring(HWND window, bool measuring);
