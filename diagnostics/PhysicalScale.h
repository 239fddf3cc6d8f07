#pragma once
// Millimetres per pixel of the monitor, and where that figure came from. An unknown scale
// leaves millimetre figures out rather than guessing them.

enum class ScaleSource {
    None,       // nothing reported a physical size
    RawDpi,     // the monitor's raw DPI
    DeviceSize, // the device context's HORZSIZE and VERTSIZE against its pixels
    Digitizer,  // the touch digitizer's own extent against the display it maps to
};

struct PhysicalScale {
    double mmPerPxX = 0;
    double mmPerPxY = 0;
    ScaleSource source = ScaleSource::None;

    bool Known() const { return source != ScaleSource::None && mmPerPxX > 0 && mmPerPxY > 0; }
    double ToMmX(double px) const { return px * mmPerPxX; }
    double ToMmY(double px) const { return px * mmPerPxY; }
};

// From dots per inch along each axis; None when either is not positive.
PhysicalScale ScaleFromDpi(double dpiX, double dpiY);
// From a reported size in millimetres and the pixels it spans; None when any is not positive.
PhysicalScale ScaleFromSize(double widthMm, double heightMm, int widthPx, int heightPx);
// From a digitizer's extent in HIMETRIC (0.01 mm) and the display rectangle it maps to, in
// pixels. A digitizer lying across a display turned by 90 degrees has its sides swapped. None
// when any is not positive, or the extent is no screen's (below 0.02 or above 2 mm a pixel).
PhysicalScale ScaleFromDigitizer(double widthHimetric, double heightHimetric, int widthPx,
                                 int heightPx);
