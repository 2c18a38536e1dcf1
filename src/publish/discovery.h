#pragma once

#include <vector>

#include "platform/publisher.h"
#include "publish/topics.h"

namespace pemvora::publish {

// Home Assistant MQTT discovery: one retained config per quantity (voltage V, current A,
// power W, resistance Ω, energy Wh, charge Ah) under
// <prefix>/sensor/pemvora_<id>/<quantity>/config, each with its unit, device class where Home
// Assistant has one, state class, value template into the state message, the availability
// topic and the same device block, so the meter shows as one device with six sensors. Energy
// and charge are `total_increasing` while the elapsed-time clock runs (they only grow then),
// `measurement` otherwise.
std::vector<platform::Message> discoveryConfigs(const Topics& topics, bool stopwatchRunning);

}  // namespace pemvora::publish
