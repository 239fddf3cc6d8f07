/*
 * Turns a DPI pair, a size in millimetres or a digitizer's HIMETRIC extent into millimetres per
 * pixel along each axis, tagged with its source. Any input it cannot use gives the default scale,
 * whose source is None.
 */
#include "diagnostics/PhysicalScale.h"

#include <cmath>
#include <utility>

namespace {
constexpr double kMmPerInch = 25.4;
} // namespace

PhysicalScale ScaleFromDpi(double dpiX, double dpiY) {
    // Written as !(x > 0) so that NaN also fails.
    if (!(dpiX > 0) || !(dpiY > 0)) {
        return {};
    }
    return {kMmPerInch / dpiX, kMmPerInch / dpiY, ScaleSource::RawDpi};
}

PhysicalScale ScaleFromSize(double widthMm, double heightMm, int widthPx, int heightPx) {
    if (!(widthMm > 0) || !(heightMm > 0) || widthPx <= 0 || heightPx <= 0) {
        return {};
    }
    return {widthMm / widthPx, heightMm / heightPx, ScaleSource::DeviceSize};
}

PhysicalScale ScaleFromDigitizer(double widthHimetric, double heightHimetric, int widthPx,
                                 int heightPx) {
    if (!(widthHimetric > 0) || !(heightHimetric > 0) || widthPx <= 0 || heightPx <= 0) {
        return {};
    }
    // HIMETRIC units are 0.01 mm.
    double w = widthHimetric / 100;
    double h = heightHimetric / 100;
    // Sides swapped where that matches the display's shape better.
    const double display = std::log(static_cast<double>(widthPx) / heightPx);
    // Compares log aspect ratios. A 300×200 mm extent on a 1080×1920 display has a display log of
    // -0.575, which lies closer to log(200/300) = -0.405 than to +0.405, so the sides swap.
    if (std::fabs(std::log(h / w) - display) < std::fabs(std::log(w / h) - display)) {
        std::swap(w, h);
    }
    PhysicalScale scale = ScaleFromSize(w, h, widthPx, heightPx);
    for (const double mmPerPx : {scale.mmPerPxX, scale.mmPerPxY}) {
        // NaN also fails this range test.
        if (!(mmPerPx >= 0.02 && mmPerPx <= 2)) {
            return {};
        }
    }
    scale.source = ScaleSource::Digitizer;
    return scale;
}
