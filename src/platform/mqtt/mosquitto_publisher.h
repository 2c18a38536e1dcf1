#pragma once

#include <QEvent>
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/publisher.h"

namespace pemvora::platform::mqtt {

using platform::BrokerConnection;

// A Publisher on libmosquitto, speaking MQTT 5 (3.1.1 to a broker that knows only that). The
// network lives on a thread of its own: it connects, waits for the broker's answer, reconnects
// after a failure with a growing delay (1, 2, 4 ... up to 60 s), or after a takeover of its
// client id by another client with a longer one (60, 120 ... up to 600 s), so that the two do
// not drop each other every second; and it hands every change of the link to `onLink` on the
// thread that built the publisher, through
// its Qt event loop. So neither a slow name lookup nor a broker that does not answer ever holds
// up that thread: publish() only queues.
class MosquittoPublisher final : public Publisher {
public:
    MosquittoPublisher(BrokerConnection connection, std::function<void(const LinkEvent&)> onLink);
    // Sends what is queued and says goodbye, waiting for that at most 2 s. A network thread still
    // busy a second after that (a name lookup that hangs) is left behind with the state it works
    // on, and tells nobody what it finds.
    ~MosquittoPublisher() override;

    // Drops the message, and returns false, while the event loop has not yet heard of a
    // connection, or the connection just went.
    bool publish(const Message& message) override;

private:
    // The network thread's state: the library's client, the stop flag, the answers and
    // acknowledgements. Shared with that thread, which keeps it when it is left behind.
    struct Session;

    std::function<void(const LinkEvent&)> onLink_;
    // Lives on the building thread and runs there what the network thread posts to it.
    class Relay final : public QObject {
    protected:
        void customEvent(QEvent* event) override;
    };
    Relay receiver_;
    bool linked_ = false;  // the event loop's view: a connection is up
    std::shared_ptr<Session> session_;
    std::thread worker_;
};

}  // namespace pemvora::platform::mqtt
