#pragma once

#include <string>

namespace pemvora::publish {

// Where one meter's messages go.
struct Topics {
    std::string id;                                 // "benchpc-com3"
    std::string discoveryPrefix = "homeassistant";  // Home Assistant's discovery topic root

    // "pemvora/<id>"
    [[nodiscard]] std::string base() const { return "pemvora/" + id; }
    [[nodiscard]] std::string state() const { return base() + "/state"; }
    [[nodiscard]] std::string availability() const { return base() + "/availability"; }
    // The elapsed-time clock's starts and stops, once each, not retained.
    [[nodiscard]] std::string event() const { return base() + "/event"; }
    // An alarm rule's state, retained: kAlarmOn while raised, kAlarmOff otherwise. `alarmId` is
    // alarmMqttId of the rule's name.
    [[nodiscard]] std::string alarmState(const std::string& alarmId) const {
        return base() + "/alarm/" + alarmId + "/state";
    }
};

// The payloads of the availability topic, as Home Assistant expects them by default.
inline constexpr const char* kOnline = "online";
inline constexpr const char* kOffline = "offline";

// The payloads of an alarm's state topic, as Home Assistant's binary sensor expects them by
// default (its payload_on and payload_off).
inline constexpr const char* kAlarmOn = "ON";
inline constexpr const char* kAlarmOff = "OFF";

// The event types of the event topic.
inline constexpr const char* kClockStarted = "clock_started";
inline constexpr const char* kClockStopped = "clock_stopped";

}  // namespace pemvora::publish
