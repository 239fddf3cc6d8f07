#pragma once
// Where the window's client area stands on its monitor. Edge bars and edge bands follow the
// screen's edges: in the 800 x 600 frame the middle of the screen is no edge, however close
// it is to the window's border.

#include <algorithm>

#include "diagnostics/PhysicalScale.h"

struct ScreenFrame {
    double originX = 0; // the client's top-left corner, in pixels from the monitor's
    double originY = 0;
    int screenWidth = 0; // the monitor in pixels; 0: the client area is the whole screen
    int screenHeight = 0;

    // The frame of a client area of this size: itself when no monitor was given.
    ScreenFrame For(int clientWidth, int clientHeight) const {
        if (screenWidth > 0 && screenHeight > 0) {
            return *this;
        }
        return ScreenFrame{0, 0, clientWidth, clientHeight};
    }
    // Millimetres from the client point to the nearest edge of the screen.
    double EdgeDistanceMm(double clientX, double clientY, const PhysicalScale& scale) const {
        const double x = originX + clientX;
        const double y = originY + clientY;
        return std::min(std::min(scale.ToMmX(x), scale.ToMmX(screenWidth - x)),
                        std::min(scale.ToMmY(y), scale.ToMmY(screenHeight - y)));
    }
};
