#pragma once

#include <cstdint>

namespace pemvora::platform {

// A 24-bit colour packed as 0x00BBGGRR; 0xFF000000 means "no fill".
using Color = std::uint32_t;

inline constexpr Color kRed = 0x000000FF;
inline constexpr Color kGreen = 0x0000FF00;
inline constexpr Color kBlue = 0x00FF0000;
inline constexpr Color kGrey = 0x00808080;
inline constexpr Color kNoFill = 0xFF000000;

constexpr int redOf(Color c) {
    return static_cast<int>(c & 0xFFU);
}
constexpr int greenOf(Color c) {
    return static_cast<int>((c >> 8U) & 0xFFU);
}
constexpr int blueOf(Color c) {
    return static_cast<int>((c >> 16U) & 0xFFU);
}

}  // namespace pemvora::platform
