#pragma once

#include <vector>

#include "history/alarm_rules.h"
#include "platform/publisher.h"
#include "publish/topics.h"

namespace pemvora::publish {

// Home Assistant MQTT discovery: one retained config per quantity (voltage V, current A,
// power W, resistance Ω, energy Wh, charge Ah) under
// <prefix>/sensor/pemvora_<id>/<quantity>/config, each with its unit, device class where Home
// Assistant has one, state class, value template into the state message, the availability
// topic, the entity id it should get (sensor.pemvora_<id>_<quantity>) and the same device
// block with the program's version, so the meter shows as one device with six sensors.
// Energy and charge are `total_increasing`, the others `measurement`.
std::vector<platform::Message> discoveryConfigs(const Topics& topics);

// The elapsed-time clock's starts and stops as a Home Assistant MQTT event entity
// (event.pemvora_<id>_clock, in the same device) under <prefix>/event/pemvora_<id>/clock/config,
// retained: the event types clock_started and clock_stopped on <base>/event. It has no
// availability topic: a stop that comes while the meter is silent (by --for, say) still counts.
platform::Message clockEventConfig(const Topics& topics);

// An alarm rule as a Home Assistant MQTT binary sensor of device class `problem`, in the same
// device, under <prefix>/binary_sensor/pemvora_<id>/alarm_<alarm id>/config, retained (the alarm
// id is alarmMqttId of the rule's name): on with kAlarmOn, off with kAlarmOff on
// Topics::alarmState, the entity id binary_sensor.pemvora_<id>_alarm_<alarm id> in lower case
// with '-' as '_'. A reading rule has the sensors' availability: while the meter is silent its
// state is unknown. A silent rule has none, as the clock's event entity: the silence is what it
// tells, and the watchdog takes the availability offline long before the rule raises.
platform::Message alarmConfig(const Topics& topics, const history::AlarmRule& rule);

}  // namespace pemvora::publish
