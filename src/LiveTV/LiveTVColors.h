/*
 * Builds the Live TV palette from 0-255 channel values scaled down to fractions of 1; for example
 * 51 / 255.0 gives 0.2, and the ".0" keeps the integer division from cutting it to 0.
 */
#pragma once

#include "Platform/Core/Geometry.h"

// Colours of the Live TV screens.
namespace livetv {

inline platform::Color rgb255(int r, int g, int b) { return platform::Color::rgba(r / 255.0, g / 255.0, b / 255.0); }

inline const platform::Color kBlue = rgb255(0, 163, 224);
inline const platform::Color kDarkGrey = rgb255(51, 51, 51);
inline const platform::Color kHeaderGrey = rgb255(202, 202, 202);
inline const platform::Color kRed = platform::Color::red_();
// The platform's named greys.
inline const platform::Color kSystemDarkGray = platform::Color::rgba(1.0 / 3, 1.0 / 3, 1.0 / 3);
inline const platform::Color kSystemLightGray = platform::Color::rgba(2.0 / 3, 2.0 / 3, 2.0 / 3);

} // namespace livetv
