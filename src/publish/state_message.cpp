#include "publish/state_message.h"

#include <cstdlib>

#include "platform/number_text.h"
#include "publish/json_text.h"

namespace pemvora::publish {
namespace {

std::string twoDigits(int value) {
    return (value < 10 ? "0" : "") + platform::intToText(value);
}

}  // namespace

std::string isoLocalTime(const platform::LocalTime& time) {
    const int offsetMinutes = std::abs(time.utcOffsetSeconds) / 60;
    return platform::intToText(time.year) + "-" + twoDigits(time.month) + "-" +
           twoDigits(time.day) + "T" + twoDigits(time.hour) + ":" + twoDigits(time.minute) + ":" +
           twoDigits(time.second) + (time.utcOffsetSeconds < 0 ? "-" : "+") +
           twoDigits(offsetMinutes / 60) + ":" + twoDigits(offsetMinutes % 60);
}

std::string stateJson(const MeterState& state) {
    return "{\"time\":" + jsonString(isoLocalTime(state.time)) +
           ",\"voltage\":" + jsonNumberOrNull(state.voltage) +
           ",\"current\":" + jsonNumberOrNull(state.current) +
           ",\"power\":" + jsonNumberOrNull(state.power) +
           ",\"resistance\":" + jsonNumberOrNull(state.resistance) +
           ",\"energy\":" + jsonNumberOrNull(state.energy) +
           ",\"charge\":" + jsonNumberOrNull(state.charge) +
           ",\"elapsed\":" + platform::intToText(state.elapsedSeconds) + "}";
}

}  // namespace pemvora::publish
