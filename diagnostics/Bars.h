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
