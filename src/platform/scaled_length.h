#pragma once

#include <cstdint>

namespace pemvora::platform {

// `value` × `to` / `from`, rounded to the nearest whole number, halves away from zero (as
// Windows' MulDiv rounds): 11 at 96 dpi is 17 at 144, -5 is -8. `from` is positive. The one
// rounding rule for a length of the picture drawn at one DPI and shown at another.
inline int scaledLength(int value, int to, int from) {
    const std::int64_t product = static_cast<std::int64_t>(value) * to;
    const std::int64_t magnitude = (product < 0 ? -product : product) * 2 + from;
    const auto rounded = static_cast<int>(magnitude / (2 * static_cast<std::int64_t>(from)));
    return product < 0 ? -rounded : rounded;
}

}  // namespace pemvora::platform
