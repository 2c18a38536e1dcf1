#include "publish/mqtt_options.h"
#include "platform/text_ops.h"

namespace pemvora::publish {
namespace {

constexpr std::size_t kMaxIdLength = 64;
constexpr const char* kSection = "mqtt";

bool isIdCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

bool isIdText(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (!isIdCharacter(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string checkMqttId(std::string_view id) {
    if (!isIdText(id) || id.size() > kMaxIdLength) {
        return "the id " + platform::quotedValue(id) +
               " must be 1 to 64 letters, digits, '-' and '_' (it names the topic pemvora/<id>)";
    }
    return {};
}

std::string checkDiscoveryPrefix(std::string_view prefix) {
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = prefix.find('/', start);
        if (!isIdText(prefix.substr(start, slash - start))) {
            return "the discovery prefix " + platform::quotedValue(prefix) +
                   " must be topic levels of letters, digits, '-' and '_' separated by '/'";
        }
        if (slash == std::string_view::npos) {
            return {};
        }
        start = slash + 1;
    }
}

std::string defaultMqttId(std::string_view hostName, int portNumber) {
    std::string id;
    for (const char c : hostName) {
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        id += isIdCharacter(lower) ? lower : '_';
    }
    const std::string port = "-com" + std::to_string(portNumber);
    if (id.empty()) {
        id = "pemvora";
    }
    id = id.substr(0, kMaxIdLength - port.size());
    return id + port;
}

std::optional<MqttOptions> mqttOptionsFromSettings(const platform::Settings& settings,
                                                   std::string& problem) {
    problem.clear();
    if (!settings.hasSection(kSection)) {
        return std::nullopt;
    }
    const auto fail = [&problem](std::string why) {
        problem = "[mqtt] " + std::move(why);
        return std::nullopt;
    };
    MqttOptions options;
    const std::optional<std::string> url = settings.value(kSection, "url");
    if (!url) {
        return fail("has no url");
    }
    if (std::string why = parseBrokerUrl(*url, options.broker); !why.empty()) {
        return fail(why);
    }
    if (const auto id = settings.value(kSection, "id")) {
        if (std::string why = checkMqttId(*id); !why.empty()) {
            return fail(why);
        }
        options.id = *id;
    }
    if (const auto discovery = settings.value(kSection, "discovery")) {
        const std::optional<bool> on = platform::settingToBool(*discovery);
        if (!on) {
            return fail("discovery must be true or false, not " +
                        platform::quotedValue(*discovery));
        }
        options.discovery = *on;
    }
    if (const auto prefix = settings.value(kSection, "discovery-prefix")) {
        if (std::string why = checkDiscoveryPrefix(*prefix); !why.empty()) {
            return fail(why);
        }
        options.discoveryPrefix = *prefix;
    }
    options.passwordFile = settings.value(kSection, "password-file").value_or("");
    options.caFile = settings.value(kSection, "cafile").value_or("");
    return options;
}

}  // namespace pemvora::publish
