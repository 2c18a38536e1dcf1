/*
 * Works out power and resistance from a voltage and a current and writes both as texts. The
 * overload without numbers parses the boxes and hands over to the other, so both give the same
 * result for the same values.
 */
#include "meter/readout.h"

#include <cmath>

#include "platform/decimal_ladder.h"
#include "platform/number_text.h"
#include "platform/readings.h"

namespace pemvora::meter {

std::string powerText(float watts) {
    return platform::overloadsPowerBox(watts) ? std::string(platform::kOverloadText)
                                              : platform::ladderText(watts);
}

std::string resistanceText(float ohms) {
    const double r = ohms;
    if (!std::isfinite(r) || platform::isBelow(r, 0)) {
        return std::string(platform::kOverloadText);
    }
    // Above 999.99 the box has no room; exactly 1000 would need a sixth digit too.
    return platform::isBelow(r, 1000) ? platform::ladderText(r)
                                      : std::string(platform::kOverloadText);
}

void showPowerAndResistance(const ReadoutControls& controls) {
    showPowerAndResistance(controls, platform::textToNumber(controls.电压显示框.textView()),
                           platform::textToNumber(controls.电流显示框.textView()));
}

void showPowerAndResistance(const ReadoutControls& controls, double volts, double amps) {
    controls.功率显示框.setText(powerText(platform::boxWatts(volts, amps)));
    // The division is done in double and then narrowed: 12 V over 0.5 A gives 24. With no current
    // it yields infinity, or NaN for 0 V, which resistanceText turns into the overload text.
    controls.电阻显示框.setText(resistanceText(static_cast<float>(volts / amps)));
}

}  // namespace pemvora::meter
