#pragma once

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <array>

namespace pemvora::app::qt {

// The sizes of the program's icon DEFAULT_ICON, in pixels.
inline constexpr std::array<int, 4> kIconSizes{16, 32, 48, 64};
// The sizes the desktop's icon theme gets besides, for software centres and large launchers.
inline constexpr std::array<int, 2> kLargeIconSizes{128, 256};

// Paints the icon into a square of `size` pixels at (0, 0) of `painter`'s device.
void paintMeterIcon(QPainter& painter, int size);

// The icon's picture at `size` pixels, 32 bits per pixel with alpha: a small panel meter, a dark
// case with a yellow-green LCD showing digits and a red and a black terminal below. Below 32 px
// the digits become two bars, which read better than segments one pixel wide.
QImage drawMeterIcon(int size);

// DEFAULT_ICON with every size, from the program's resources (the pictures above, drawn when the
// program was built).
QIcon meterIcon();

}  // namespace pemvora::app::qt
