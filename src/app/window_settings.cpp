#include "app/window_settings.h"

namespace pemvora::app {

WindowSettings windowSettingsFrom(const platform::Settings& settings) {
    WindowSettings wanted;
    wanted.port = meter::portOptionsFromSettings(settings, wanted.portProblem);
    wanted.mqtt = publish::mqttOptionsFromSettings(settings, wanted.mqttProblem);
    return wanted;
}

}  // namespace pemvora::app
