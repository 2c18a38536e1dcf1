#include "meter/readout.h"

#include <cmath>

#include "platform/number_text.h"

namespace pemvora::meter {
namespace {

// Thresholds are compared with this margin: x below T means x - T < -kMargin.
constexpr double kMargin = 0.0000001;

constexpr const char* kOverload = "-OVLD-";

bool below(double x, double threshold) {
    return x - threshold < -kMargin;
}

}  // namespace

std::string powerText(float watts) {
    const double p = watts;
    if (below(p, 10)) {
        return platform::fixedDecimals(p, 4);
    }
    if (below(p, 100)) {
        return platform::fixedDecimals(p, 3);
    }
    if (below(p, 1000)) {
        return platform::fixedDecimals(p, 2);
    }
    if (below(p, 10000)) {
        return platform::fixedDecimals(p, 1);
    }
    if (below(p, 100000)) {
        return platform::fixedDecimals(p, 0);
    }
    // 100000 and above, and not-a-number (an infinite voltage typed in times a zero current).
    return kOverload;
}

std::string resistanceText(float ohms) {
    const double r = ohms;
    if (!std::isfinite(r) || r < -kMargin) {
        return kOverload;
    }
    if (below(r, 10)) {
        return platform::fixedDecimals(r, 4);
    }
    if (below(r, 100)) {
        return platform::fixedDecimals(r, 3);
    }
    if (below(r, 1000)) {
        return platform::fixedDecimals(r, 2);
    }
    // Above 999.99 the box has no room; exactly 1000 would need a sixth digit too.
    return kOverload;
}

void showPowerAndResistance(const ReadoutControls& controls) {
    const double volts = platform::textToNumber(controls.电压显示框.text());
    const double amps = platform::textToNumber(controls.电流显示框.text());
    controls.功率显示框.setText(powerText(static_cast<float>(volts * amps)));
    controls.电阻显示框.setText(resistanceText(static_cast<float>(volts / amps)));
}

}  // namespace pemvora::meter
