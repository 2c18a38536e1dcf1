#pragma once

#include <string_view>

#include "platform/decimal_ladder.h"
#include "platform/number_text.h"

// The four reading boxes of the window: 电压显示框, 电流显示框, 功率显示框, 电阻显示框.
namespace pemvora::platform {

// What the power and resistance boxes show for a value they have no room for; the daily log
// and its readers carry it as it is.
inline constexpr std::string_view kOverloadText = "-OVLD-";

// From this power on, in watts, the power box shows kOverloadText.
inline constexpr double kOverloadWatts = 100000.0;

// The power the power box shows for a voltage and a current, or for the texts of their boxes:
// the product of the two numbers, rounded to single precision.
inline float boxWatts(double volts, double amps) {
    return static_cast<float>(volts * amps);
}
inline float boxWatts(std::string_view volts, std::string_view amps) {
    return boxWatts(textToNumber(volts), textToNumber(amps));
}

// Whether the power box shows kOverloadText for `watts`: from kOverloadWatts on, and for
// not-a-number (an infinite voltage typed in times a zero current).
inline bool overloadsPowerBox(float watts) {
    return !isBelow(watts, kOverloadWatts);
}

// Shows 0 in the four reading boxes of `controls`, any handler's control struct that holds
// them under their names in the window: what the window shows without a meter.
template <class Controls>
void showZeroReadings(const Controls& controls) {
    controls.电压显示框.setText("0");
    controls.电流显示框.setText("0");
    controls.功率显示框.setText("0");
    controls.电阻显示框.setText("0");
}

}  // namespace pemvora::platform
