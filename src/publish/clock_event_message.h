#pragma once

#include <string>

#include "history/clock_conditions.h"

namespace pemvora::publish {

// The event message of a start or a stop of the elapsed-time clock, as Home Assistant's MQTT
// event entity takes it (its type in "event_type", the rest as the event's attributes):
//   {"event_type":"clock_started","time":"2024-03-15T14:30:05+08:00","seconds":0}
//   {"event_type":"clock_stopped","time":"...","seconds":305,"reason":"V<3.0 for 5s",
//    "watt_hours":0.049,"amp_hours":0.004,"min_voltage":2.95,"max_current":1.25}
// `seconds` is into the run; a figure not known is null. The start is the record's latest,
// the stop its stop.
std::string clockEventJson(const history::ClockRecord& record, bool started);

}  // namespace pemvora::publish
