#pragma once

#include "app/window_layout.h"

// The window's table is drawn in pixels at 96 dpi; on a screen of another DPI every length of it
// is scaled by dpi / 96. One rounding rule for all of them, so that the controls keep their
// places against each other at every DPI.
namespace pemvora::app {

// The DPI the layout table is drawn at: 100 %.
inline constexpr int kTableDpi = 96;

// `value` × `to` / `from`, rounded to the nearest whole number, halves away from zero (as
// Windows' MulDiv rounds): 11 at 96 dpi is 17 at 144, -5 is -8. `from` is positive.
int scaledLength(int value, int to, int from = kTableDpi);

// A rectangle of the table at `dpi`: its four edges scaled, so that controls that meet at 96 dpi
// meet at every DPI; the width and height are what lies between the scaled edges.
Rect scaledRect(const Rect& rect, int dpi);

// A font of the table at `dpi`: its character height scaled. The default GUI font is the
// system's own and is left as it is.
FontSpec scaledFont(const FontSpec& font, int dpi);

}  // namespace pemvora::app
