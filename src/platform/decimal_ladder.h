#pragma once

#include <string>

// The display boxes show a value with five significant digits from 1 up, dropping one decimal
// per decade. Its thresholds, and the others the handlers compare readings with, allow a
// margin of 1e-7, so that a value a rounding error off a threshold counts as on it.
namespace pemvora::platform {

inline constexpr double kThresholdMargin = 0.0000001;

// x - threshold < -1e-7.
constexpr bool isBelow(double x, double threshold) {
    return x - threshold < -kThresholdMargin;
}

// x - threshold > 1e-7.
constexpr bool isAbove(double x, double threshold) {
    return x - threshold > kThresholdMargin;
}

// x with 4 decimals below 10, 3 below 100, 2 below 1000, 1 below 10000 and none from there
// on (fixedDecimals): 1.5 gives "1.5000", 12345.6 "12346".
std::string ladderText(double x);

}  // namespace pemvora::platform
