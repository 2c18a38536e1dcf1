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

// Whether `message` repeats a ":SECRET@" of `url`: from an '@' back to the ':' before it (a
// scheme's "://" is no such ':'), for every '@' of the URL. A secret of stars alone reads as
// the mask a message puts in a password's place.
bool repeatsAPassword(const std::string& message, std::string_view url) {
    for (std::size_t at = url.find('@'); at != std::string_view::npos; at = url.find('@', at + 1)) {
        std::size_t colon = at;
        do {
            colon = colon == 0 ? std::string_view::npos : url.rfind(':', colon - 1);
        } while (colon != std::string_view::npos && url.substr(colon, 3) == "://");
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string_view secret = url.substr(colon + 1, at - colon - 1);
        if (secret.find_first_not_of('*') != std::string_view::npos &&
            message.find(url.substr(colon, at - colon + 1)) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void checkMessage(const std::string& message, std::string_view url) {
    check(!repeatsAPassword(message, url));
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
    // A later "url=" line stands in the first line's place.
    checkMessage(problem, settings.value("mqtt", "url").value_or(""));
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
