#pragma once

#include <string>

#include "platform/edit_box.h"

namespace pemvora::meter {

// The boxes the readout reads (voltage, current) and writes (power, resistance).
struct ReadoutControls {
    const platform::EditBox& 电压显示框;
    const platform::EditBox& 电流显示框;
    platform::EditBox& 功率显示框;
    platform::EditBox& 电阻显示框;
};

// Power = V × A and resistance = V ÷ A, both in single precision, from the texts of the voltage
// and current boxes. Five significant digits from 1 up; power shows "-OVLD-" from 100000 W,
// resistance above 999.99 Ω and for a zero current.
void showPowerAndResistance(const ReadoutControls& controls);

// The same for `volts` and `amps` that are the values of the two boxes' texts, as the decoder
// has them at hand for the texts it has just written: the texts are not parsed again.
void showPowerAndResistance(const ReadoutControls& controls, double volts, double amps);

// The texts the readout writes for a given power and resistance (exposed for tools and tests).
std::string powerText(float watts);
std::string resistanceText(float ohms);

}  // namespace pemvora::meter
