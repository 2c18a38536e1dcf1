#pragma once

#include <string>

namespace pemvora::platform {

// One message for a message broker: a topic, its payload (UTF-8 text), and whether the broker
// keeps it as the topic's last value for later subscribers.
struct Message {
    std::string topic;
    std::string payload;
    bool retained = false;
};

// What a broker connection went through: each attempt ends connected, refused (the broker said
// no) or unreachable (no connection, or no answer); a connection ends lost, or taken over (the
// broker gave our client id to another client); after each failure comes reconnecting, with
// the delay before the next attempt.
enum class LinkState { Connected, Refused, Unreachable, Lost, TakenOver, Reconnecting };

struct LinkEvent {
    LinkState state = LinkState::Unreachable;
    // Why, for refused, unreachable and lost: the broker's reason or the system's. For taken
    // over, empty when the broker said so, else what made us think it.
    std::string reason;
    // For reconnecting: seconds until the next attempt.
    int retryInSeconds = 0;
};

// Everything a connection to one broker needs. The password is held in memory only.
struct BrokerConnection {
    std::string host;
    int port = 1883;
    bool tls = false;
    std::string caFile;  // mqtts: a private CA; empty: the system's CA store
    std::string user;
    std::string password;
    std::string clientId;
    Message will;  // sent by the broker when the connection dies without a goodbye
};

// Where the monitor's messages go: an MQTT client, or a fake in tests. Called on the event loop's
// thread; never waits for the network.
class Publisher {
public:
    Publisher() = default;
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;
    virtual ~Publisher() = default;

    // Hands the message to the connection, or drops it when there is none; true when handed on.
    virtual bool publish(const Message& message) = 0;
};

}  // namespace pemvora::platform
