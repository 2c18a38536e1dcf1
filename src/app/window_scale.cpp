/*
 * Integer scaling of table lengths, rectangles and fonts, all through scaledLength so that one
 * rounding rule holds.
 */
#include "app/window_scale.h"

#include <cstdint>

namespace pemvora::app {

int scaledLength(int value, int to, int from) {
    const std::int64_t product = static_cast<std::int64_t>(value) * to;
    // Doubling first lets half of `from` be added as a whole number: 11 from 96 to 144 is (3168 +
    // 96) / 192 = 17.
    const std::int64_t magnitude = (product < 0 ? -product : product) * 2 + from;
    const auto rounded = static_cast<int>(magnitude / (2 * static_cast<std::int64_t>(from)));
    return product < 0 ? -rounded : rounded;
}

Rect scaledRect(const Rect& rect, int dpi) {
    const int left = scaledLength(rect.left, dpi);
    const int top = scaledLength(rect.top, dpi);
    // Left 1 and width 1 at 144 dpi give edges 2 and 3, so width 1; scaling the width alone would
    // give 2.
    return {left, top, scaledLength(rect.left + rect.width, dpi) - left,
            scaledLength(rect.top + rect.height, dpi) - top};
}

FontSpec scaledFont(const FontSpec& font, int dpi) {
    if (font.isDefaultGui()) {
        return font;
    }
    return {font.face, scaledLength(font.pixelHeight, dpi), font.weight};
}

}  // namespace pemvora::app
