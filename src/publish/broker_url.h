#pragma once

#include <string>
#include <string_view>

namespace pemvora::publish {

// A broker as the user names it: mqtt://[user@]host[:port] or mqtts://[user@]host[:port]
// (TLS). The port defaults to 1883, or 8883 for mqtts. A host may be a name, an IPv4 address or
// an IPv6 address in brackets.
struct BrokerAddress {
    bool tls = false;
    std::string user;  // empty: none
    std::string host;  // without brackets
    int port = 0;

    // The address written out again, for messages: "mqtts://ann@broker.lan:8883".
    [[nodiscard]] std::string text() const;
};

// Parses `url`; returns what is wrong with it, or the empty text. A URL carrying a password
// ("user:secret@") is refused, and the refusal does not repeat the URL.
std::string parseBrokerUrl(std::string_view url, BrokerAddress& address);

}  // namespace pemvora::publish
