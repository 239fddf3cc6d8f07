#pragma once
// Touch messages update the contact table; while a contact is active the window shows them.
// Each message invalidates only the boxes of the circles that changed, and the paint copies just
// those from a composition bitmap that always holds the whole touch picture.

#include <windows.h>

#include "touch/ContactTable.h"

// Sees the inputs of each touch message before the contact table does, so that contacts beyond
// the table's ten slots can be measured too.
using TouchInputObserver = void (*)(HWND window, const TOUCHINPUT* inputs, UINT count);

LRESULT HandleTouchMessage(HWND window, WPARAM wParam, LPARAM lParam,
                           TouchInputObserver observer = nullptr);

// What the window's owner draws over the circles (the touch figures). The touch picture knows
// nothing of it but these calls.
struct TouchFrameOverlay {
    // Whether it is drawn now.
    bool (*shown)();
    // Adds to area where it changed since it was last drawn on a frame of this size.
    void (*addChanges)(HDC dc, int width, int height, HRGN area);
    // Draws it, clipped to area (nullptr: the whole frame).
    void (*draw)(HDC dc, int width, int height, HRGN area);
};
// nullptr: nothing is drawn over the circles.
void SetTouchFrameOverlay(const TouchFrameOverlay* overlay);

// Paints the window's update region and wherever the overlay changed from the touch picture
// (black, one circle per contact), or the whole client area where the window may show something
// else; returns 1.
LRESULT PaintContacts(HWND window);

// For whoever changes what the overlay shows without a touch message (a timer): asks for the
// paint that shows it, which copies only what changed where the window holds the touch frame.
void RefreshTouchFrame(HWND window);

// For whoever draws into the window or the composed frame besides the circles: the next touch
// paint composes and copies the whole frame. Invalidates the window (none: only the marks).
void RedrawTouchFrameInFull(HWND window);

// Brings the reused composition bitmap to the touch picture of the table and copies the whole
// frame to target.
void ComposeContactFrame(HDC target, int width, int height, const ContactTable& table);
