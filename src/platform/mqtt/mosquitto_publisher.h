#pragma once

#include <QEvent>
#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/publisher.h"

struct mosquitto;

namespace pemvora::platform::mqtt {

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

// A Publisher on libmosquitto. The network lives on a thread of its own: it connects, waits for
// the broker's answer, reconnects after a failure with a growing delay (1, 2, 4 ... up to 60 s),
// and hands every change of the link to `onLink` on the thread that built the publisher, through
// its Qt event loop. So neither a slow name lookup nor a broker that does not answer ever holds
// up that thread: publish() only queues.
class MosquittoPublisher final : public Publisher {
public:
    MosquittoPublisher(BrokerConnection connection, std::function<void(const LinkEvent&)> onLink);
    // Sends what is queued and says goodbye, waiting for that at most 2 s.
    ~MosquittoPublisher() override;

    // Drops the message, and returns false, while the event loop has not yet heard of a
    // connection, or the connection just went.
    bool publish(const Message& message) override;

private:
    void run();
    bool awaitingAcknowledgement();
    void report(LinkEvent event);
    bool stopping() const { return stop_.load(); }
    // Sleeps `delay`, or less when told to stop.
    void pause(std::chrono::seconds delay);

    static void onConnect(mosquitto* client, void* self, int code);
    // A message written (QoS 0) or acknowledged by the broker (QoS 1).
    static void onPublish(mosquitto* client, void* self, int messageId);
    static void onLog(mosquitto* client, void* self, int level, const char* text);

    BrokerConnection connection_;
    std::string systemCaFolder_;  // mqtts without a CA file: the store's folder
    std::function<void(const LinkEvent&)> onLink_;
    mosquitto* client_ = nullptr;
    // Lives on the building thread and runs there what the network thread posts to it.
    class Relay final : public QObject {
    protected:
        void customEvent(QEvent* event) override;
    };
    Relay receiver_;
    bool linked_ = false;  // the event loop's view: a connection is up

    // Worker thread state.
    std::atomic<bool> stop_{false};
    std::mutex pauseMutex_;
    std::condition_variable pauseWake_;
    int connackCode_ = -1;   // the broker's answer to this attempt; -1: none yet
    std::string lastError_;  // the library's last error line, for TLS failures
    std::atomic<bool> done_{false};
    // The retained messages (QoS 1) handed to the library that the broker has not yet
    // acknowledged, by message id, for the goodbye. An acknowledgement that came before its id
    // was noted leaves the id behind: the goodbye then waits its whole time, no more.
    std::mutex ackMutex_;
    std::set<int> unacknowledged_;
    std::thread worker_;
};

}  // namespace pemvora::platform::mqtt
