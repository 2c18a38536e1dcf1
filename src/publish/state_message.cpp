/*
 * Joins one snapshot of the meter into a JSON object on a single line, where every key is present
 * each time and a reading that is no JSON number appears as null instead of being left out.
 */
#include "publish/state_message.h"

#include "platform/number_text.h"
#include "publish/json_text.h"

namespace pemvora::publish {
std::string stateJson(const MeterState& state) {
    return "{\"time\":" + jsonString(platform::isoDateTime(state.time)) +
           ",\"voltage\":" + jsonNumberOrNull(state.voltage) +
           ",\"current\":" + jsonNumberOrNull(state.current) +
           ",\"power\":" + jsonNumberOrNull(state.power) +
           ",\"resistance\":" + jsonNumberOrNull(state.resistance) +
           ",\"energy\":" + jsonNumberOrNull(state.energy) +
           ",\"charge\":" + jsonNumberOrNull(state.charge) +
           ",\"elapsed\":" + platform::intToText(state.elapsedSeconds) + "}";
}

}  // namespace pemvora::publish
