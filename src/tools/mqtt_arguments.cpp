/*
 * Registers the MQTT options on a command line and collects their values as its handlers run, all
 * of them writing into this object through `this`. The broker address is kept apart from the other
 * options, because its presence alone decides whether there are MQTT options at all. The handlers
 * of the other options do not refuse a missing URL; they note it and leave the verdict to the
 * check registered last.
 */
#include "tools/mqtt_arguments.h"

namespace pemvora::tools {

using platform::CommandLine;

void MqttArguments::addTo(CommandLine& line) {
    // The first option given that needs --mqtt, named when --mqtt is missing.
    const auto needsUrl = [this](const char* option) {
        if (withoutUrl_.empty()) {
            withoutUrl_ = option;
        }
    };
    line.option("mqtt", 0,
                [this](const std::string& value) {
                    publish::BrokerAddress broker;
                    std::string problem = publish::parseBrokerUrl(value, broker);
                    // An empty returned text stands for success, so the problem, not `broker_`,
                    // tells whether the URL was good.
                    broker_ = broker;
                    return problem;
                })
        .option("mqtt-id", 0,
                [this, needsUrl](const std::string& value) {
                    needsUrl("--mqtt-id");
                    given_.id = value;
                    return publish::checkMqttId(value);
                })
        .flag("no-discovery", 0,
              [this, needsUrl] {
                  needsUrl("--no-discovery");
                  given_.discovery = false;
              })
        .option("discovery-prefix", 0,
                [this, needsUrl](const std::string& value) {
                    needsUrl("--discovery-prefix");
                    given_.discoveryPrefix = value;
                    return publish::checkDiscoveryPrefix(value);
                })
        .option("mqtt-cafile", 0,
                [this, needsUrl](const std::string& value) {
                    needsUrl("--mqtt-cafile");
                    given_.caFile = value;
                    return std::string();
                })
        .option("mqtt-password-file", 0,
                [this, needsUrl](const std::string& value) {
                    needsUrl("--mqtt-password-file");
                    given_.passwordFile = value;
                    return std::string();
                })
        .check([this]() -> std::string {
            // With --mqtt-id and --no-discovery but no --mqtt, the message names the one that came
            // first.
            if (!broker_ && !withoutUrl_.empty()) {
                return withoutUrl_ + " needs --mqtt URL";
            }
            return {};
        });
}

std::optional<publish::MqttOptions> MqttArguments::options() const {
    if (!broker_) {
        return std::nullopt;
    }
    publish::MqttOptions options = given_;
    options.broker = *broker_;
    return options;
}

}  // namespace pemvora::tools
