#pragma once
// The bars a touch screen is held to, from the Windows touchscreen requirements.

namespace Bar {
inline constexpr int kMinContacts = 5;
inline constexpr double kMaxRateHz = 250;
// When the display's refresh rate can't be had, the floor of the usual 60 Hz display is used.
inline constexpr double kFallbackRefreshHz = 60;
inline constexpr double kMaxJitterMm = 0.5;
inline constexpr double kLinearityMm = 1.0;
inline constexpr double kLinearityEdgeMm = 2.0;
inline constexpr double kSeparationMm = 8.0;
// Near the screen's edges touches may land farther off: this band gets the edge bars. It runs
// along the screen's edges (the monitor's), wherever the window stands.
inline constexpr double kEdgeBandMm = 3.5;
} // namespace Bar

// The bars a pen is held to, from the Windows pen requirements. They give the pen's accuracy no
// wider bar near the edges, so none is used there.
namespace PenBar {
inline constexpr double kMinRateHz = 133;
inline constexpr double kJitterMm = 0.3;      // resting in contact
inline constexpr double kHoverJitterMm = 0.5; // resting in range, not in contact
inline constexpr double kAccuracyMm = 0.5;    // where the tip lands, everywhere on the screen
inline constexpr double kHoverAccuracyMm = 1.0;
// Pressure runs from 0 to this; while it rises slowly no step between two reports may skip more
// than this share of the range.
inline constexpr int kPressureMax = 1024;
inline constexpr double kPressureStepShare = 0.05;
} // namespace PenBar
