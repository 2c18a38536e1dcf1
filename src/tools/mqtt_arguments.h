#pragma once

#include <optional>
#include <string>

#include "platform/command_line.h"
#include "publish/mqtt_options.h"

namespace pemvora::tools {

// The options of `pemvora log` that publish to an MQTT broker, as its usage text lists them.
inline constexpr const char* kMqttUsage =
    "  --mqtt URL    publish to the MQTT broker at mqtt://[USER@]HOST[:PORT], or\n"
    "                mqtts://... for TLS (the system's CA store): the state once a second\n"
    "                on pemvora/<id>/state, online/offline on pemvora/<id>/availability,\n"
    "                and Home Assistant discovery configs\n"
    "  --mqtt-id ID  the <id> of the topics; default: host name and port, e.g. benchpc-com3,\n"
    "                or with --device host name and device (its /dev/serial/by-id name\n"
    "                if it has one), benchpc-meter_a for /dev/meter_a; a name made safe\n"
    "                ends in a hash of its path: benchpc-meter_a-8bcb2dfe for /dev/Meter.A\n"
    "  --no-discovery        leave the Home Assistant discovery configs out\n"
    "  --discovery-prefix P  their topic root; default: homeassistant\n"
    "  --mqtt-cafile FILE    the CA certificate of a private broker (mqtts)\n"
    "  --mqtt-password-file FILE  the password of USER, on the file's first line; else\n"
    "                the environment variable PEMVORA_MQTT_PASSWORD (never an argument)\n";

// The MQTT options of a command line.
class MqttArguments {
public:
    // Adds the options to `line`, and the check that the ones besides --mqtt come with it.
    // The object must outlive the reading of the line.
    void addTo(platform::CommandLine& line);

    // The options, when --mqtt was given.
    [[nodiscard]] std::optional<publish::MqttOptions> options() const;

private:
    std::optional<publish::BrokerAddress> broker_;
    publish::MqttOptions given_;  // the options besides --mqtt
    std::string withoutUrl_;      // the first option given that needs --mqtt
};

}  // namespace pemvora::tools
