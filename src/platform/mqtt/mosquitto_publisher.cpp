#include "platform/mqtt/mosquitto_publisher.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include "platform/mqtt/mosquitto_library.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace pemvora::platform::mqtt {
namespace {

using namespace std::chrono_literals;

// The broker drops a connection, and sends its will, after 1.5 keep-alive periods of silence.
constexpr int kKeepAliveSeconds = 10;
// How long a connection may wait for the broker's answer to CONNECT: the library gives up
// after one keep-alive period too.
constexpr auto kAnswerTimeout = std::chrono::seconds(kKeepAliveSeconds);
constexpr auto kFirstDelay = 1s;
constexpr auto kLongestDelay = 60s;
// A broker closes the connection of a client whose id another client takes. Reconnecting at
// once would take the id back, and the two would drop each other every few seconds: after a
// takeover the client waits a minute, and twice as long after each further one in a row, up
// to ten minutes, so that the other keeps its session for longer and longer.
constexpr auto kFirstTakeoverDelay = 60s;
constexpr auto kLongestTakeoverDelay = 600s;
// A broker that does not say why (MQTT 3.1.1, or Debian 12's mosquitto 2.0.11 even in MQTT 5)
// only closes the connection. Two closes in a row, each within one keep-alive period of being
// accepted, are taken for a takeover: that is how another client of the same id, retrying
// after a second or a few, shows. A broker restarted once closes one connection that soon.
constexpr auto kTakeoverWindow = std::chrono::seconds(kKeepAliveSeconds);
constexpr int kShortClosesOfATakeover = 2;
// How long one pass of the network loop may wait for the socket; bounds how late a stop is seen.
constexpr int kLoopTimeoutMs = 200;
constexpr auto kGoodbyeTimeout = 2s;
constexpr int kRetainedQos = 1;  // retained messages must arrive; a state a second need not
// OpenSSL's folder of trusted certificates on Debian (/usr/lib/ssl/certs links to it).
constexpr const char* kSystemCaFolder = "/etc/ssl/certs";

// libmosquitto, once a publisher has opened it: every call below comes after the constructor
// found it.
const MosquittoLibrary& lib() {
    std::string unused;
    return *mosquittoLibrary(unused);
}

QEvent::Type deliveryType() {
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

// A piece of work for the thread that built the publisher.
class Delivery final : public QEvent {
public:
    explicit Delivery(std::function<void()> work)
        : QEvent(deliveryType()), work_(std::move(work)) {}
    void run() const { work_(); }

private:
    std::function<void()> work_;
};

// The broker's answer without the library's framing: "not authorized". MQTT 5 reason codes
// are 128 and up; below that, the return codes of MQTT 3.1.1.
std::string refusalOf(int connackCode) {
    if (connackCode >= MQTT_RC_UNSPECIFIED) {
        std::string text = lib().reasonString(connackCode);
        if (!text.empty() && text.front() >= 'A' && text.front() <= 'Z') {
            text.front() = static_cast<char>(text.front() - 'A' + 'a');
        }
        return text;
    }
    std::string text = lib().connackString(connackCode);
    constexpr std::string_view kPrefix = "Connection Refused: ";
    if (text.rfind(kPrefix, 0) == 0) {
        text.erase(0, kPrefix.size());
    }
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

// A broker that takes the connection and then says nothing, to CONNECT or to a ping.
std::string noAnswer() {
    return "no answer within " + std::to_string(kKeepAliveSeconds) + " s";
}

std::string reasonOf(int code, int savedErrno, const std::string& lastError) {
    // The library ends a connection that heard nothing for a keep-alive period with a code
    // that its own mosquitto_strerror does not know ("Unknown error").
    if (code == MOSQ_ERR_KEEPALIVE) {
        return noAnswer();
    }
    if (code == MOSQ_ERR_ERRNO) {
        return std::strerror(savedErrno);
    }
    if (code == MOSQ_ERR_TLS && !lastError.empty()) {
        return lastError;
    }
    std::string text = lib().strerror(code);
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

}  // namespace

struct MosquittoPublisher::Session {
    explicit Session(BrokerConnection given) : connection(std::move(given)) {}
    ~Session() {
        if (client != nullptr) {
            lib().destroy(client);
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // How one attempt at a connection ended, and what to tell of it.
    struct Ending {
        enum Kind {
            Stopped,        // told to stop, connected or not
            Failed,         // refused, unreachable or no answer
            Lost,           // a connection ended
            ClosedSoon,     // a connection the broker closed soon after accepting it, unexplained
            TakenOver,      // the broker gave our id to another client, and said so
            OlderProtocol,  // the broker knows only MQTT 3.1.1: ask again in that
        } kind;
        LinkEvent event;
    };

    void run();
    // Connects, tells of the connection, and runs it until it ends.
    Ending attempt(bool first);
    bool awaitingAcknowledgement();
    void report(LinkEvent event);
    bool stopping() const { return stop.load(); }
    // Sleeps `delay`, or less when told to stop.
    void pause(std::chrono::seconds delay);

    static void onConnect(mosquitto* client, void* self, int code);
    // The broker's DISCONNECT (MQTT 5), with its reason, or the end of the connection.
    static void onDisconnect(mosquitto* client, void* self, int code,
                             const mosquitto_property* properties);
    // A message written (QoS 0) or acknowledged by the broker (QoS 1).
    static void onPublish(mosquitto* client, void* self, int messageId);
    static void onLog(mosquitto* client, void* self, int level, const char* text);

    BrokerConnection connection;
    std::string systemCaFolder;  // mqtts without a CA file: the store's folder
    mosquitto* client = nullptr;

    std::atomic<bool> stop{false};
    std::mutex pauseMutex;
    std::condition_variable pauseWake;
    int connackCode = -1;     // the broker's answer to this attempt; -1: none yet
    int disconnectCode = -1;  // the broker's reason for ending this connection; -1: none
    // MQTT 5, so that a broker says why it drops us; 3.1.1 for a broker that knows only that.
    int protocol = MQTT_PROTOCOL_V5;
    bool up = false;        // connected
    std::string lastError;  // the library's last error line, for TLS failures
    std::atomic<bool> done{false};
    // The retained messages (QoS 1) handed to the library that the broker has not yet
    // acknowledged, by message id, for the goodbye. An acknowledgement that came before its id
    // was noted leaves the id behind: the goodbye then waits its whole time, no more.
    std::mutex ackMutex;
    std::set<int> unacknowledged;

    // The publisher told of each change of the link; null once it is going. Its relay is posted
    // to only under this lock, so no post can be under way when the relay is destroyed, nor
    // come after.
    std::mutex ownerMutex;
    MosquittoPublisher* owner = nullptr;
};

MosquittoPublisher::MosquittoPublisher(BrokerConnection connection,
                                       std::function<void(const LinkEvent&)> onLink)
    : onLink_(std::move(onLink)), session_(std::make_shared<Session>(std::move(connection))) {
    Session& state = *session_;
    state.owner = this;
    std::string libraryProblem;
    if (mosquittoLibrary(libraryProblem) == nullptr) {
        // Told like any other link that cannot be made; publish() drops everything.
        worker_ = std::thread([session = session_, libraryProblem] {
            session->report(LinkEvent{LinkState::Unreachable, libraryProblem, 0});
            session->done = true;
        });
        return;
    }
    const BrokerConnection& broker = state.connection;
    state.client = lib().create(broker.clientId.c_str(), true, &state);
    if (state.client == nullptr) {
        throw std::bad_alloc();
    }
    mosquitto* client = state.client;
    lib().threadedSet(client, true);
    lib().intOption(client, MOSQ_OPT_PROTOCOL_VERSION, state.protocol);
    lib().connectCallbackSet(client, &Session::onConnect);
    lib().disconnectV5CallbackSet(client, &Session::onDisconnect);
    lib().logCallbackSet(client, &Session::onLog);
    lib().publishCallbackSet(client, &Session::onPublish);
    const Message& will = broker.will;
    lib().willSet(client, will.topic.c_str(), static_cast<int>(will.payload.size()),
                  will.payload.data(), kRetainedQos, will.retained);
    if (!broker.user.empty()) {
        lib().usernamePwSet(client, broker.user.c_str(),
                            broker.password.empty() ? nullptr : broker.password.c_str());
    }
    std::string setupProblem;
    if (broker.tls && broker.caFile.empty()) {
        // The system's CA store, as OpenSSL finds it (SSL_CERT_FILE and SSL_CERT_DIR apply).
        // The folder is named as well: libmosquitto before 2.0.12 (Debian 12 has 2.0.11)
        // refuses every attempt after the first ("Invalid function arguments") when the store
        // is the only source of trust.
        const char* folder = std::getenv("SSL_CERT_DIR");
        std::string& caFolder = state.systemCaFolder;
        caFolder = folder != nullptr && *folder != '\0' ? folder : kSystemCaFolder;
        caFolder = caFolder.substr(0, caFolder.find(':'));
        if (lib().intOption(client, MOSQ_OPT_TLS_USE_OS_CERTS, 1) != MOSQ_ERR_SUCCESS ||
            lib().tlsSet(client, nullptr, caFolder.c_str(), nullptr, nullptr, nullptr) !=
                MOSQ_ERR_SUCCESS) {
            setupProblem = "cannot use the system's CA store";
        }
    } else if (broker.tls && lib().tlsSet(client, broker.caFile.c_str(), nullptr, nullptr, nullptr,
                                          nullptr) != MOSQ_ERR_SUCCESS) {
        setupProblem = "cannot use the CA file " + broker.caFile;
    }
    // The thread holds the session too: left behind by the destructor, it still finds
    // everything it uses, and the last of the two to let go destroys the client.
    worker_ = std::thread([session = session_, setupProblem] {
        if (setupProblem.empty()) {
            session->run();
        } else {
            session->report(LinkEvent{LinkState::Unreachable, setupProblem, 0});
        }
        session->done = true;
    });
}

MosquittoPublisher::~MosquittoPublisher() {
    {
        // What the thread still finds goes to nobody: nothing posted from here on, and what
        // was posted before goes with the relay, unrun.
        const std::lock_guard lock(session_->ownerMutex);
        session_->owner = nullptr;
    }
    session_->stop = true;
    {
        const std::lock_guard lock(session_->pauseMutex);
        session_->pauseWake.notify_all();
    }
    // The goodbye takes at most kGoodbyeTimeout; a name lookup that hangs longer is left behind
    // with its session, as the process is ending.
    const auto deadline = std::chrono::steady_clock::now() + kGoodbyeTimeout + 1s;
    while (!session_->done && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    if (!session_->done) {
        worker_.detach();
        return;
    }
    worker_.join();
}

bool MosquittoPublisher::publish(const Message& message) {
    if (!linked_) {
        return false;
    }
    const int qos = message.retained ? kRetainedQos : 0;
    int messageId = 0;
    if (lib().publish(session_->client, &messageId, message.topic.c_str(),
                      static_cast<int>(message.payload.size()), message.payload.data(), qos,
                      message.retained) != MOSQ_ERR_SUCCESS) {
        return false;
    }
    if (message.retained) {
        const std::lock_guard lock(session_->ackMutex);
        session_->unacknowledged.insert(messageId);
    }
    return true;
}

bool MosquittoPublisher::Session::awaitingAcknowledgement() {
    const std::lock_guard lock(ackMutex);
    return !unacknowledged.empty();
}

MosquittoPublisher::Session::Ending MosquittoPublisher::Session::attempt(bool first) {
    up = false;
    connackCode = -1;
    disconnectCode = -1;
    lastError.clear();
    const int started = first ? lib().connectAsync(client, connection.host.c_str(), connection.port,
                                                   kKeepAliveSeconds)
                              : lib().reconnectAsync(client);
    const int startErrno = errno;
    if (started != MOSQ_ERR_SUCCESS) {
        return Ending{Ending::Failed, LinkEvent{LinkState::Unreachable,
                                                reasonOf(started, startErrno, lastError), 0}};
    }
    const auto attemptStart = std::chrono::steady_clock::now();
    auto acceptedAt = attemptStart;
    while (!stopping()) {
        const int code = lib().loop(client, kLoopTimeoutMs, 1);
        const int loopErrno = errno;
        if (connackCode == MQTT_RC_UNSUPPORTED_PROTOCOL_VERSION && protocol == MQTT_PROTOCOL_V5) {
            // An MQTT 3.1.1 broker's "unacceptable protocol version", as the library reads it.
            protocol = MQTT_PROTOCOL_V311;
            lib().intOption(client, MOSQ_OPT_PROTOCOL_VERSION, protocol);
            return Ending{Ending::OlderProtocol, {}};
        }
        if (connackCode > 0) {
            return Ending{Ending::Failed, LinkEvent{LinkState::Refused, refusalOf(connackCode), 0}};
        }
        if (connackCode == 0 && !up) {
            up = true;
            acceptedAt = std::chrono::steady_clock::now();
            report(LinkEvent{LinkState::Connected, {}, 0});
        }
        if (up && disconnectCode == MQTT_RC_SESSION_TAKEN_OVER) {
            up = false;
            return Ending{Ending::TakenOver, LinkEvent{LinkState::TakenOver, {}, 0}};
        }
        if (code != MOSQ_ERR_SUCCESS) {
            const LinkEvent event{up ? LinkState::Lost : LinkState::Unreachable,
                                  reasonOf(code, loopErrno, lastError), 0};
            if (!up) {
                return Ending{Ending::Failed, event};
            }
            up = false;
            const bool soon = code == MOSQ_ERR_CONN_LOST &&
                              std::chrono::steady_clock::now() - acceptedAt < kTakeoverWindow;
            return Ending{soon ? Ending::ClosedSoon : Ending::Lost, event};
        }
        if (!up && std::chrono::steady_clock::now() - attemptStart > kAnswerTimeout) {
            return Ending{Ending::Failed, LinkEvent{LinkState::Unreachable, noAnswer(), 0}};
        }
    }
    return Ending{Ending::Stopped, {}};
}

void MosquittoPublisher::Session::run() {
    auto delay = kFirstDelay;
    auto takeoverDelay = kFirstTakeoverDelay;
    int closedSoon = 0;  // connections in a row that the broker closed soon after accepting them
    for (bool first = true; !stopping(); first = false) {
        Ending end = attempt(first);
        if (end.kind == Ending::Stopped) {
            break;
        }
        if (end.kind == Ending::OlderProtocol) {
            continue;  // asked again at once
        }
        closedSoon = end.kind == Ending::ClosedSoon ? closedSoon + 1 : 0;
        if (closedSoon >= kShortClosesOfATakeover) {
            end = Ending{Ending::TakenOver,
                         LinkEvent{LinkState::TakenOver,
                                   "the broker closed " + std::to_string(closedSoon) +
                                       " connections in a row within " +
                                       std::to_string(kKeepAliveSeconds) + " s of accepting them",
                                   0}};
            closedSoon = 0;
        }
        report(end.event);
        if (end.kind != Ending::Failed) {
            delay = kFirstDelay;  // a connection was up: the broker is back
        }
        const bool takenOver = end.kind == Ending::TakenOver;
        const auto wait = takenOver ? takeoverDelay : delay;
        if (takenOver) {
            takeoverDelay = std::min(takeoverDelay * 2, kLongestTakeoverDelay);
        } else {
            takeoverDelay = kFirstTakeoverDelay;
            delay = std::min(delay * 2, kLongestDelay);
        }
        report(LinkEvent{LinkState::Reconnecting, {}, static_cast<int>(wait.count())});
        pause(wait);
    }
    if (!up) {
        return;
    }
    // Whatever the event loop queued last (the offline availability) goes out before the
    // goodbye, in order. Wait for the broker's acknowledgement of the retained messages too:
    // closing a socket with unread bytes resets the connection, and the broker may then lose
    // the goodbye and send our will instead.
    const auto deadline = std::chrono::steady_clock::now() + kGoodbyeTimeout;
    while (std::chrono::steady_clock::now() < deadline && awaitingAcknowledgement() &&
           lib().loop(client, kLoopTimeoutMs, 1) == MOSQ_ERR_SUCCESS) {
    }
    lib().disconnect(client);
    while (std::chrono::steady_clock::now() < deadline &&
           lib().loop(client, kLoopTimeoutMs, 1) == MOSQ_ERR_SUCCESS) {
    }
}

void MosquittoPublisher::Session::report(LinkEvent event) {
    const std::lock_guard lock(ownerMutex);
    if (owner == nullptr) {
        return;
    }
    // Qt's event queue owns the event until the relay has run it. The relay is the owner's, so
    // when it runs, the owner is there.
    MosquittoPublisher* publisher = owner;
    QCoreApplication::postEvent(&publisher->receiver_,
                                new Delivery([publisher, event = std::move(event)] {
                                    publisher->linked_ = event.state == LinkState::Connected;
                                    if (publisher->onLink_) {
                                        publisher->onLink_(event);
                                    }
                                }));
}

void MosquittoPublisher::Relay::customEvent(QEvent* event) {
    if (event->type() == deliveryType()) {
        static_cast<Delivery*>(event)->run();
    }
}

void MosquittoPublisher::Session::pause(std::chrono::seconds delay) {
    std::unique_lock lock(pauseMutex);
    pauseWake.wait_for(lock, delay, [this] { return stopping(); });
}

void MosquittoPublisher::Session::onConnect(mosquitto* /*client*/, void* self, int code) {
    static_cast<Session*>(self)->connackCode = code;
}

void MosquittoPublisher::Session::onDisconnect(mosquitto* /*client*/, void* self, int code,
                                               const mosquitto_property* /*properties*/) {
    static_cast<Session*>(self)->disconnectCode = code;
}

void MosquittoPublisher::Session::onPublish(mosquitto* /*client*/, void* self, int messageId) {
    auto* session = static_cast<Session*>(self);
    const std::lock_guard lock(session->ackMutex);
    session->unacknowledged.erase(messageId);
}

void MosquittoPublisher::Session::onLog(mosquitto* /*client*/, void* self, int level,
                                        const char* text) {
    if ((level & MOSQ_LOG_ERR) != 0 && text != nullptr) {
        static_cast<Session*>(self)->lastError = text;
    }
}

}  // namespace pemvora::platform::mqtt
