#pragma once

#include <string_view>

// The four reading boxes of the window: 电压显示框, 电流显示框, 功率显示框, 电阻显示框.
namespace pemvora::platform {

// What the power and resistance boxes show for a value they have no room for; the daily log
// and its readers carry it as it is.
inline constexpr std::string_view kOverloadText = "-OVLD-";

// From this power on, in watts, the power box shows kOverloadText.
inline constexpr double kOverloadWatts = 100000.0;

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
