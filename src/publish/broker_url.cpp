/*
 * Parses a broker URL from left to right: scheme, one trailing slash, user name, host, port. Each
 * step either shortens what is left for the next or returns a message that ends the parse.
 * Messages that quote the whole URL use the text from shownUrl, which masks a password. The result
 * is collected in a local BrokerAddress and handed over only when every part has passed.
 */
#include "publish/broker_url.h"

#include <charconv>

#include "platform/number_text.h"
#include "platform/text_ops.h"

namespace pemvora::publish {
namespace {

constexpr int kMqttPort = 1883;
constexpr int kMqttsPort = 8883;
constexpr int kLastPort = 65535;

bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

bool isIpv6Character(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' ||
           c == '.';
}

// `url` as a message may repeat it: whatever stands between a user name and the last '@' after
// a ':' is a password typed where it does not belong, and is left out, also from a URL that
// does not parse ("ann:secret@broker.lan", "mqtt:/ann:secret@broker.lan").
std::string shownUrl(std::string_view url) {
    const std::size_t at = url.rfind('@');
    if (at == std::string_view::npos) {
        return std::string(url);
    }
    const std::size_t scheme = url.find("://");
    const std::size_t start = scheme != std::string_view::npos && scheme < at ? scheme + 3 : 0;
    const std::size_t colon = url.find(':', start);
    if (colon == std::string_view::npos || colon > at) {
        return std::string(url);
    }
    return std::string(url.substr(0, colon)) + ":***" + std::string(url.substr(at));
}

template <typename Predicate>
bool allOf(std::string_view text, Predicate ok) {
    for (const char c : text) {
        if (!ok(c)) {
            return false;
        }
    }
    return true;
}

// What a scheme is made of (RFC 3986): a letter, then letters, digits, '+', '-' and '.'.
bool isScheme(std::string_view text) {
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    return !text.empty() && isLetter(text.front()) && allOf(text, [&](char c) {
        return isLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
}

}  // namespace

std::string BrokerAddress::text() const {
    // Among parsed hosts only an IPv6 address can hold a colon; the brackets keep its colons apart
    // from the port's.
    const std::string hostText = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    return std::string(tls ? "mqtts://" : "mqtt://") + (user.empty() ? "" : user + "@") + hostText +
           ":" + platform::intToText(port);
}

std::string parseBrokerUrl(std::string_view url, BrokerAddress& address) {
    const std::string shown = platform::quotedValue(shownUrl(url));
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) {
        return shown + " is not a broker URL: mqtt://host[:port] or mqtts://host[:port]";
    }
    const std::string_view scheme = url.substr(0, schemeEnd);
    BrokerAddress parsed;
    // The comparison is case-sensitive: "MQTT" is refused as an unknown scheme.
    if (scheme == "mqtts") {
        parsed.tls = true;
    } else if (scheme != "mqtt") {
        // Only a scheme is repeated: what stands there otherwise may be "user:password@host"
        // typed before a "://" that comes later.
        if (!isScheme(scheme)) {
            return "unknown scheme in the broker URL: mqtt or mqtts";
        }
        return "unknown scheme " + platform::quotedValue(scheme) +
               " in the broker URL: mqtt or mqtts";
    }
    std::string_view rest = url.substr(schemeEnd + 3);
    // Only one slash is dropped; with a second, "broker.lan/" remains and fails the host check.
    if (!rest.empty() && rest.back() == '/') {
        rest.remove_suffix(1);
    }
    // Splitting at the last '@' keeps a password that itself holds an '@' wholly in the user part,
    // where the colon check finds it.
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
        const std::string_view user = rest.substr(0, at);
        // This must come before the character check, which would also refuse the colon but with a
        // message that does not say where a password goes.
        if (user.find(':') != std::string_view::npos) {
            return "the broker URL holds a password; give it in --mqtt-password-file or "
                   "PEMVORA_MQTT_PASSWORD instead";
        }
        if (user.empty() || !allOf(user, isNameCharacter)) {
            return "the user name of the broker URL may hold letters, digits, '.', '-' and '_'";
        }
        parsed.user = std::string(user);
        rest = rest.substr(at + 1);
    }
    std::string_view portText;
    bool portGiven = false;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) {
            return "the broker URL's IPv6 address has no closing ']'";
        }
        // For "[::1]:1884" the host is "::1" and ":1884" is left for the port. Only the characters
        // are checked here, not whether they form a valid address.
        parsed.host = std::string(rest.substr(1, close - 1));
        if (parsed.host.empty() || !allOf(parsed.host, isIpv6Character)) {
            return shown + " does not name a host";
        }
        rest = rest.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') {
            return shown + " has more after the host than a port";
        }
        if (!rest.empty()) {
            portText = rest.substr(1);
            portGiven = true;
        }
    } else {
        const std::size_t colon = rest.find(':');
        // Without a colon, `colon` is npos and substr takes the whole rest as the host.
        parsed.host = std::string(rest.substr(0, colon));
        if (colon != std::string_view::npos) {
            portText = rest.substr(colon + 1);
            portGiven = true;
        }
        if (parsed.host.empty() || !allOf(parsed.host, isNameCharacter)) {
            return shown + " does not name a host";
        }
    }
    if (!portGiven) {
        parsed.port = parsed.tls ? kMqttsPort : kMqttPort;
    } else {
        int port = 0;
        const auto [end, error] =
            std::from_chars(portText.data(), portText.data() + portText.size(), port);
        // The number must reach the end of the text: "1883x" stops early, and the empty port of
        // "broker.lan:" yields an error, so neither falls back to the default port.
        if (error != std::errc{} || end != portText.data() + portText.size()) {
            return "the port of " + shown + " is not a number";
        }
        if (port < 1 || port > kLastPort) {
            return "the port of " + shown + " is out of range: 1 to 65535";
        }
        parsed.port = port;
    }
    // Reached only on success; after an error the caller's `address` is unchanged.
    address = parsed;
    return {};
}

}  // namespace pemvora::publish
