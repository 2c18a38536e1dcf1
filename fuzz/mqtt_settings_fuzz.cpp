// Reads arbitrary text as the publishing settings a user types: the first line as a broker URL
// (on the command line or in the settings file), the lines after it as keys of the settings
// file's [mqtt] section ("id=bench-2"), and the first line again as a host name that the
// default id is made of. Checks that what is taken is what is valid, that a taken address
// prints back to itself, and that no message repeats a password written into the URL.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/settings.h"
#include "publish/broker_url.h"
#include "publish/mqtt_options.h"

namespace {

using pemvora::publish::BrokerAddress;

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

bool sameAddress(const BrokerAddress& a, const BrokerAddress& b) {
    return a.tls == b.tls && a.user == b.user && a.host == b.host && a.port == b.port;
}

// The "USER:SECRET@" of a URL that holds a password, from its last ':' before its last '@' (a
// scheme's "://" is no such ':'); empty when it holds none.
std::string_view passwordPart(std::string_view url) {
    const std::size_t at = url.rfind('@');
    if (at == std::string_view::npos || at == 0) {
        return {};
    }
    const std::size_t colon = url.rfind(':', at - 1);
    if (colon == std::string_view::npos || url.substr(colon, 3) == "://") {
        return {};
    }
    return url.substr(colon, at - colon + 1);
}

void checkMessage(const std::string& message, std::string_view url) {
    const std::string_view secret = passwordPart(url);
    check(secret.empty() || message.find(secret) == std::string::npos);
}

void checkUrl(std::string_view url) {
    BrokerAddress address;
    address.host = "unchanged";
    const std::string problem = pemvora::publish::parseBrokerUrl(url, address);
    checkMessage(problem, url);
    if (!problem.empty()) {
        check(address.host == "unchanged");  // a refused URL leaves the address alone
        return;
    }
    check(!address.host.empty() && address.port >= 1 && address.port <= 65535);
    check(address.user.find(':') == std::string::npos);
    BrokerAddress again;
    check(pemvora::publish::parseBrokerUrl(address.text(), again).empty());
    check(sameAddress(address, again));
}

void checkSection(std::string_view url, std::string_view rest) {
    pemvora::platform::MemorySettings settings;
    settings.set("mqtt", "url", std::string(url));
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos) {
            settings.set("mqtt", std::string(line.substr(0, equals)),
                         std::string(line.substr(equals + 1)));
        }
    }
    std::string problem;
    const std::optional<pemvora::publish::MqttOptions> options =
        pemvora::publish::mqttOptionsFromSettings(settings, problem);
    checkMessage(problem, url);
    if (!options) {
        check(problem.starts_with("[mqtt] "));
        return;
    }
    check(problem.empty());
    check(options->id.empty() || pemvora::publish::checkMqttId(options->id).empty());
    check(pemvora::publish::checkDiscoveryPrefix(options->discoveryPrefix).empty());
    BrokerAddress again;
    check(pemvora::publish::parseBrokerUrl(options->broker.text(), again).empty());
    check(sameAddress(options->broker, again));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t end = text.find('\n');
    const std::string_view url = text.substr(0, end);
    checkUrl(url);
    checkSection(url, end == std::string_view::npos ? std::string_view() : text.substr(end + 1));
    // Whatever the machine is called, the id made of its name is a valid one.
    const int port = static_cast<int>(size % 21);
    check(pemvora::publish::checkMqttId(pemvora::publish::defaultMqttId(url, port)).empty());
    return 0;
}
