#include "tools/mqtt_arguments.h"

namespace pemvora::tools {

bool MqttArguments::take(std::span<const std::string> args, std::size_t& i, std::string& problem) {
    problem.clear();
    const std::string& flag = args[i];
    if (flag == "--no-discovery") {
        given_.discovery = false;
        withoutUrl_ = withoutUrl_.empty() ? flag : withoutUrl_;
    } else if (flag == "--mqtt" || flag == "--mqtt-id" || flag == "--discovery-prefix" ||
               flag == "--mqtt-cafile" || flag == "--mqtt-password-file") {
        if (i + 1 >= args.size()) {
            problem = "missing value after " + flag;
            return true;
        }
        const std::string& value = args[++i];
        if (flag == "--mqtt") {
            publish::BrokerAddress broker;
            problem = publish::parseBrokerUrl(value, broker);
            broker_ = broker;
        } else {
            withoutUrl_ = withoutUrl_.empty() ? flag : withoutUrl_;
            if (flag == "--mqtt-id") {
                problem = publish::checkMqttId(value);
                given_.id = value;
            } else if (flag == "--discovery-prefix") {
                problem = publish::checkDiscoveryPrefix(value);
                given_.discoveryPrefix = value;
            } else if (flag == "--mqtt-cafile") {
                given_.caFile = value;
            } else {
                given_.passwordFile = value;
            }
        }
    } else {
        return false;
    }
    return true;
}

std::optional<publish::MqttOptions> MqttArguments::options() const {
    if (!broker_) {
        return std::nullopt;
    }
    publish::MqttOptions options = given_;
    options.broker = *broker_;
    return options;
}

std::string MqttArguments::check() const {
    if (!broker_ && !withoutUrl_.empty()) {
        return withoutUrl_ + " needs --mqtt URL";
    }
    return {};
}

}  // namespace pemvora::tools
