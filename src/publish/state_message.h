#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace pemvora::publish {

// One second of the meter as the boxes show it: their texts, unchanged.
struct MeterState {
    platform::LocalTime time;
    std::string voltage;              // V
    std::string current;              // A
    std::string power;                // W
    std::string resistance;           // Ω
    std::string energy;               // Wh
    std::string charge;               // Ah
    std::int64_t elapsedSeconds = 0;  // the elapsed-time clock
};

// The state message: {"time":"2024-03-15T14:30:05+08:00","voltage":12.345,...,"elapsed":3605},
// each reading as the box's text written as a JSON number, and null for a text that is no
// number ("-OVLD-").
std::string stateJson(const MeterState& state);

}  // namespace pemvora::publish
