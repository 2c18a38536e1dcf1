#include "platform/mqtt/mosquitto_publisher.h"

#include <mosquitto.h>

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

namespace pemvora::platform::mqtt {
namespace {

using namespace std::chrono_literals;

// The broker drops a connection, and sends its will, after 1.5 keep-alive periods of silence.
constexpr int kKeepAliveSeconds = 10;
// How long a connection may wait for the broker's answer to CONNECT.
constexpr auto kAnswerTimeout = 10s;
constexpr auto kFirstDelay = 1s;
constexpr auto kLongestDelay = 60s;
// How long one pass of the network loop may wait for the socket; bounds how late a stop is seen.
constexpr int kLoopTimeoutMs = 200;
constexpr auto kGoodbyeTimeout = 2s;
constexpr int kRetainedQos = 1;  // retained messages must arrive; a state a second need not
// OpenSSL's folder of trusted certificates on Debian (/usr/lib/ssl/certs links to it).
constexpr const char* kSystemCaFolder = "/etc/ssl/certs";

std::once_flag libraryStarted;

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

// The broker's answer without the library's framing: "not authorised".
std::string refusalOf(int connackCode) {
    std::string text = mosquitto_connack_string(connackCode);
    constexpr std::string_view kPrefix = "Connection Refused: ";
    if (text.rfind(kPrefix, 0) == 0) {
        text.erase(0, kPrefix.size());
    }
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

std::string reasonOf(int code, int savedErrno, const std::string& lastError) {
    if (code == MOSQ_ERR_ERRNO) {
        return std::strerror(savedErrno);
    }
    if (code == MOSQ_ERR_TLS && !lastError.empty()) {
        return lastError;
    }
    std::string text = mosquitto_strerror(code);
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

}  // namespace

MosquittoPublisher::MosquittoPublisher(BrokerConnection connection,
                                       std::function<void(const LinkEvent&)> onLink)
    : connection_(std::move(connection)), onLink_(std::move(onLink)) {
    std::call_once(libraryStarted, [] { mosquitto_lib_init(); });
    client_ = mosquitto_new(connection_.clientId.c_str(), true, this);
    if (client_ == nullptr) {
        throw std::bad_alloc();
    }
    mosquitto_threaded_set(client_, true);
    mosquitto_int_option(client_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(client_, &MosquittoPublisher::onConnect);
    mosquitto_log_callback_set(client_, &MosquittoPublisher::onLog);
    mosquitto_publish_callback_set(client_, &MosquittoPublisher::onPublish);
    const Message& will = connection_.will;
    mosquitto_will_set(client_, will.topic.c_str(), static_cast<int>(will.payload.size()),
                       will.payload.data(), kRetainedQos, will.retained);
    if (!connection_.user.empty()) {
        mosquitto_username_pw_set(
            client_, connection_.user.c_str(),
            connection_.password.empty() ? nullptr : connection_.password.c_str());
    }
    std::string setupProblem;
    if (connection_.tls && connection_.caFile.empty()) {
        // The system's CA store, as OpenSSL finds it (SSL_CERT_FILE and SSL_CERT_DIR apply).
        // The folder is named as well: libmosquitto before 2.0.12 (Debian 12 has 2.0.11)
        // refuses every attempt after the first ("Invalid function arguments") when the store
        // is the only source of trust.
        const char* folder = std::getenv("SSL_CERT_DIR");
        systemCaFolder_ = folder != nullptr && *folder != '\0' ? folder : kSystemCaFolder;
        systemCaFolder_ = systemCaFolder_.substr(0, systemCaFolder_.find(':'));
        if (mosquitto_int_option(client_, MOSQ_OPT_TLS_USE_OS_CERTS, 1) != MOSQ_ERR_SUCCESS ||
            mosquitto_tls_set(client_, nullptr, systemCaFolder_.c_str(), nullptr, nullptr,
                              nullptr) != MOSQ_ERR_SUCCESS) {
            setupProblem = "cannot use the system's CA store";
        }
    } else if (connection_.tls &&
               mosquitto_tls_set(client_, connection_.caFile.c_str(), nullptr, nullptr, nullptr,
                                 nullptr) != MOSQ_ERR_SUCCESS) {
        setupProblem = "cannot use the CA file " + connection_.caFile;
    }
    worker_ = std::thread([this, setupProblem] {
        if (setupProblem.empty()) {
            run();
        } else {
            report(LinkEvent{LinkState::Unreachable, setupProblem, 0});
        }
        done_ = true;
    });
}

MosquittoPublisher::~MosquittoPublisher() {
    stop_ = true;
    {
        const std::lock_guard lock(pauseMutex_);
        pauseWake_.notify_all();
    }
    // The goodbye takes at most kGoodbyeTimeout; a name lookup that hangs longer is left behind
    // with its client, as the process is ending.
    const auto deadline = std::chrono::steady_clock::now() + kGoodbyeTimeout + 1s;
    while (!done_ && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    if (!done_) {
        worker_.detach();
        return;
    }
    worker_.join();
    mosquitto_destroy(client_);
}

bool MosquittoPublisher::publish(const Message& message) {
    if (!linked_) {
        return false;
    }
    const int qos = message.retained ? kRetainedQos : 0;
    int messageId = 0;
    if (mosquitto_publish(client_, &messageId, message.topic.c_str(),
                          static_cast<int>(message.payload.size()), message.payload.data(), qos,
                          message.retained) != MOSQ_ERR_SUCCESS) {
        return false;
    }
    if (message.retained) {
        const std::lock_guard lock(ackMutex_);
        unacknowledged_.insert(messageId);
    }
    return true;
}

bool MosquittoPublisher::awaitingAcknowledgement() {
    const std::lock_guard lock(ackMutex_);
    return !unacknowledged_.empty();
}

void MosquittoPublisher::run() {
    auto delay = kFirstDelay;
    bool first = true;
    bool up = false;
    while (!stopping()) {
        up = false;
        connackCode_ = -1;
        lastError_.clear();
        const int started = first ? mosquitto_connect_async(client_, connection_.host.c_str(),
                                                            connection_.port, kKeepAliveSeconds)
                                  : mosquitto_reconnect_async(client_);
        const int startErrno = errno;
        first = false;
        if (started != MOSQ_ERR_SUCCESS) {
            report(LinkEvent{LinkState::Unreachable, reasonOf(started, startErrno, lastError_), 0});
        } else {
            const auto attemptStart = std::chrono::steady_clock::now();
            while (!stopping()) {
                const int code = mosquitto_loop(client_, kLoopTimeoutMs, 1);
                const int loopErrno = errno;
                if (connackCode_ > 0) {
                    report(LinkEvent{LinkState::Refused, refusalOf(connackCode_), 0});
                    break;
                }
                if (connackCode_ == 0 && !up) {
                    up = true;
                    delay = kFirstDelay;
                    report(LinkEvent{LinkState::Connected, {}, 0});
                }
                if (code != MOSQ_ERR_SUCCESS) {
                    report(LinkEvent{up ? LinkState::Lost : LinkState::Unreachable,
                                     reasonOf(code, loopErrno, lastError_), 0});
                    up = false;
                    break;
                }
                if (!up && std::chrono::steady_clock::now() - attemptStart > kAnswerTimeout) {
                    report(LinkEvent{LinkState::Unreachable, "no answer within 10 s", 0});
                    break;
                }
            }
        }
        if (stopping()) {
            break;
        }
        report(LinkEvent{LinkState::Reconnecting, {}, static_cast<int>(delay.count())});
        pause(delay);
        delay = std::min(delay * 2, kLongestDelay);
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
           mosquitto_loop(client_, kLoopTimeoutMs, 1) == MOSQ_ERR_SUCCESS) {
    }
    mosquitto_disconnect(client_);
    while (std::chrono::steady_clock::now() < deadline &&
           mosquitto_loop(client_, kLoopTimeoutMs, 1) == MOSQ_ERR_SUCCESS) {
    }
}

void MosquittoPublisher::report(LinkEvent event) {
    // Qt's event queue owns the event until the relay has run it.
    QCoreApplication::postEvent(&receiver_, new Delivery([this, event = std::move(event)] {
        linked_ = event.state == LinkState::Connected;
        if (onLink_) {
            onLink_(event);
        }
    }));
}

void MosquittoPublisher::Relay::customEvent(QEvent* event) {
    if (event->type() == deliveryType()) {
        static_cast<Delivery*>(event)->run();
    }
}

void MosquittoPublisher::pause(std::chrono::seconds delay) {
    std::unique_lock lock(pauseMutex_);
    pauseWake_.wait_for(lock, delay, [this] { return stopping(); });
}

void MosquittoPublisher::onConnect(mosquitto* /*client*/, void* self, int code) {
    static_cast<MosquittoPublisher*>(self)->connackCode_ = code;
}

void MosquittoPublisher::onPublish(mosquitto* /*client*/, void* self, int messageId) {
    auto* publisher = static_cast<MosquittoPublisher*>(self);
    const std::lock_guard lock(publisher->ackMutex_);
    publisher->unacknowledged_.erase(messageId);
}

void MosquittoPublisher::onLog(mosquitto* /*client*/, void* self, int level, const char* text) {
    if ((level & MOSQ_LOG_ERR) != 0 && text != nullptr) {
        static_cast<MosquittoPublisher*>(self)->lastError_ = text;
    }
}

}  // namespace pemvora::platform::mqtt
