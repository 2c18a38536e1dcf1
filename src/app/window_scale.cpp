/*
 * Carries the layout table's lengths, rectangles and fonts to another DPI through one shared
 * rounding.
 */
#include "app/window_scale.h"

#include "platform/scaled_length.h"

namespace pemvora::app {

int scaledLength(int value, int to, int from) {
    return platform::scaledLength(value, to, from);
}

Rect scaledRect(const Rect& rect, int dpi) {
    const int left = scaledLength(rect.left, dpi);
    const int top = scaledLength(rect.top, dpi);
    // At 144 dpi, left 11 and width 11 give edges 17 and 33, so width 16, not 17.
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
