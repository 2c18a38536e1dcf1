#pragma once

#include <optional>
#include <string>
#include <vector>

#include "history/reading_condition.h"
#include "meter/port_options.h"
#include "platform/settings.h"
#include "publish/mqtt_options.h"

namespace pemvora::app {

// What the window takes from the user's settings file, section by section: a section that does
// not parse is left out with its problem, and the others still apply.
struct WindowSettings {
    meter::PortOptions port;                   // the defaults when portProblem is set
    std::string portProblem;                   // why [port] is left out; empty when it is not
    std::optional<publish::MqttOptions> mqtt;  // nullopt: publish nothing
    std::string mqttProblem;                   // why [mqtt] is left out; empty when it is not
    // [test] start-when= and stop-when=: the conditions that start and stop the clock. A value
    // that does not parse is left out, with its problem in testProblems.
    std::optional<history::ReadingCondition> startWhen;
    std::optional<history::ReadingCondition> stopWhen;
    // [test] resume=: carry the clock and the totals on from the end of today's daily log.
    bool resume = false;
    std::vector<std::string> testProblems;
};

WindowSettings windowSettingsFrom(const platform::Settings& settings);

}  // namespace pemvora::app
