#include "platform/mqtt/mosquitto_publisher.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "private_network.h"

namespace pemvora::platform::mqtt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "mqtt_publisher_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Runs the event loop until `done` holds; false when `timeout` passes first.
bool processEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

std::size_t threadCount() {
    const fs::directory_iterator tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(tasks), end(tasks)));
}

// A name server on 127.0.0.1:53 that takes every query and answers none, as one that is down
// behind a firewall does, until told to answer; from then on it says of every name, at once,
// that it does not exist.
class SilentNameServer {
public:
    SilentNameServer() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(53);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 ||
            ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("cannot listen on 127.0.0.1:53");
        }
        thread_ = std::thread([this] { serve(); });
    }
    ~SilentNameServer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    SilentNameServer(const SilentNameServer&) = delete;
    SilentNameServer& operator=(const SilentNameServer&) = delete;

    bool waitForQuery(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, timeout, [this] { return !queries_.empty(); });
    }
    void answerAll() {
        const std::lock_guard lock(mutex_);
        answering_ = true;
        for (const Query& query : queries_) {
            answer(query);
        }
    }

private:
    struct Query {
        sockaddr_in from{};
        std::string packet;
    };

    void serve() {
        while (!stop_) {
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0) {
                continue;
            }
            Query query;
            socklen_t length = sizeof query.from;
            char packet[512];
            const ssize_t got = ::recvfrom(fd_, packet, sizeof packet, 0,
                                           reinterpret_cast<sockaddr*>(&query.from), &length);
            if (got <= 0) {
                continue;
            }
            query.packet.assign(packet, static_cast<std::size_t>(got));
            const std::lock_guard lock(mutex_);
            if (answering_) {
                answer(query);
            }
            queries_.push_back(std::move(query));
            arrived_.notify_all();
        }
    }

    // "No such name": the query's header and first question, flagged as an answer with the
    // code NXDOMAIN, and nothing else (any EDNS record of the query left off).
    void answer(const Query& query) const {
        const std::string& asked = query.packet;
        std::size_t end = 12;
        while (end < asked.size() && asked[end] != 0) {
            end += 1 + static_cast<unsigned char>(asked[end]);
        }
        end += 1 + 4;  // the root label, the type and the class
        if (end > asked.size()) {
            return;
        }
        std::string reply = asked.substr(0, end);
        reply[2] = static_cast<char>(0x80 | (asked[2] & 0x01));  // an answer; recursion as asked
        reply[3] = static_cast<char>(0x80 | 3);                  // recursion available; NXDOMAIN
        const char counts[] = {0, 1, 0, 0, 0, 0, 0, 0};          // one question, no records
        reply.replace(4, sizeof counts, counts, sizeof counts);
        ::sendto(fd_, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&query.from),
                 sizeof query.from);
    }

    int fd_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<Query> queries_;
    bool answering_ = false;
    std::thread thread_;
};

// The events a publisher told, as they came on the event loop.
struct LinkLog {
    std::vector<LinkEvent> events;
    std::function<void(const LinkEvent&)> recorder() {
        return [this](const LinkEvent& event) { events.push_back(event); };
    }
    bool has(LinkState state) const {
        return std::any_of(events.begin(), events.end(),
                           [state](const LinkEvent& e) { return e.state == state; });
    }
};

// A broker of a few bytes on 127.0.0.1: it reads each connection's CONNECT and sends what
// `reply` gives for the CONNECT's protocol level (4: MQTT 3.1.1, 5: MQTT 5); then it holds the
// connection, reading and dropping what comes, unless the reply was to be the last word.
class ScriptedBroker {
public:
    struct Reply {
        std::string bytes;  // none: a broker that hangs, or a service on the port that is no broker
        bool close = false;  // end the connection after the reply
    };

    explicit ScriptedBroker(std::function<Reply(int level)> reply)
        : reply_(std::move(reply)), fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 ||
            ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 8) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedBroker() {
        stop_ = true;
        thread_.join();
        for (const Connection& c : connections_) {
            ::close(c.fd);
        }
        ::close(fd_);
    }
    ScriptedBroker(const ScriptedBroker&) = delete;
    ScriptedBroker& operator=(const ScriptedBroker&) = delete;

    [[nodiscard]] int port() const { return port_; }
    // The protocol levels of the CONNECTs so far, in order.
    [[nodiscard]] std::vector<int> levels() {
        const std::lock_guard lock(mutex_);
        return levels_;
    }

private:
    struct Connection {
        int fd;
        std::string in;  // what came, up to the whole CONNECT
        bool answered = false;
    };

    void serve() {
        while (!stop_) {
            std::vector<pollfd> ready{{fd_, POLLIN, 0}};
            for (const Connection& c : connections_) {
                ready.push_back({c.fd, POLLIN, 0});
            }
            if (::poll(ready.data(), ready.size(), 50) <= 0) {
                continue;
            }
            for (std::size_t i = 1; i < ready.size(); ++i) {
                if ((ready[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                    read(connections_[i - 1]);
                }
            }
            if ((ready[0].revents & POLLIN) != 0) {
                const int connection = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
                if (connection >= 0) {
                    connections_.push_back(Connection{connection, {}});
                }
            }
            std::erase_if(connections_, [](const Connection& c) { return c.fd < 0; });
        }
    }

    void read(Connection& c) {
        char bytes[512];
        const ssize_t got = ::recv(c.fd, bytes, sizeof bytes, 0);
        if (got <= 0) {
            ::close(c.fd);
            c.fd = -1;
            return;
        }
        if (c.answered) {
            return;
        }
        c.in.append(bytes, static_cast<std::size_t>(got));
        // CONNECT: 0x10, the remaining length (one byte for these), 00 04 "MQTT", the level.
        if (c.in.size() < 9) {
            return;
        }
        const int level = static_cast<unsigned char>(c.in[8]);
        {
            const std::lock_guard lock(mutex_);
            levels_.push_back(level);
        }
        const Reply reply = reply_(level);
        ::send(c.fd, reply.bytes.data(), reply.bytes.size(), MSG_NOSIGNAL);
        c.answered = true;
        if (reply.close) {
            ::close(c.fd);
            c.fd = -1;
        }
    }

    std::function<Reply(int)> reply_;
    int fd_;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::vector<Connection> connections_;
    std::mutex mutex_;
    std::vector<int> levels_;
    std::thread thread_;
};

BrokerConnection brokerAt(int port, const std::string& name) {
    BrokerConnection broker;
    broker.host = "127.0.0.1";
    broker.port = port;
    broker.clientId = "pemvora-" + name;
    broker.will = Message{"pemvora/" + name + "/availability", "offline", true};
    return broker;
}

TEST(MosquittoPublisherTest, ABrokerThatAcceptsAndNeverAnswersIsReportedAsNotAnswering) {
    application();
    ScriptedBroker broker([](int /*level*/) { return ScriptedBroker::Reply{}; });
    LinkLog log;
    const MosquittoPublisher publisher(brokerAt(broker.port(), "silent-test"), log.recorder());
    // The attempt is given 10 s; the rest is room for a busy machine.
    ASSERT_TRUE(processEventsUntil([&] { return log.has(LinkState::Reconnecting); }, 60s));
    ASSERT_GE(log.events.size(), 2u);
    EXPECT_EQ(log.events[0].state, LinkState::Unreachable);
    EXPECT_EQ(log.events[0].reason, "no answer within 10 s");
    EXPECT_EQ(log.events[1].state, LinkState::Reconnecting);
    EXPECT_EQ(log.events[1].retryInSeconds, 1);
}

// CONNACK of MQTT 5 that accepts (no session, reason 0, no properties), then DISCONNECT with
// the reason 0x8E "session taken over", as a broker sends when another client takes our id.
const std::string kAcceptedThenTakenOver("\x20\x03\x00\x00\x00\xe0\x02\x8e\x00", 9);

TEST(MosquittoPublisherTest, ASessionTakenOverIsSaidAndLeftAloneForAMinute) {
    application();
    ScriptedBroker broker([](int /*level*/) {
        return ScriptedBroker::Reply{kAcceptedThenTakenOver, false};
    });
    LinkLog log;
    const MosquittoPublisher publisher(brokerAt(broker.port(), "taken-test"), log.recorder());
    ASSERT_TRUE(processEventsUntil([&] { return log.has(LinkState::Reconnecting); }, 30s));
    ASSERT_EQ(log.events.size(), 3u);
    EXPECT_EQ(log.events[0].state, LinkState::Connected);
    EXPECT_EQ(log.events[1].state, LinkState::TakenOver);
    EXPECT_EQ(log.events[1].reason, "") << "the broker said so";
    EXPECT_EQ(log.events[2].retryInSeconds, 60) << "not 1 s, which would take the id back";
    EXPECT_EQ(broker.levels(), std::vector<int>{5}) << "asked in MQTT 5, and once";
}

// A broker of MQTT 3.1.1 only answers a CONNECT of MQTT 5 with return code 1, "unacceptable
// protocol version", and closes: it is asked again at once in 3.1.1.
TEST(MosquittoPublisherTest, ABrokerOfMqtt311OnlyIsAskedAgainIn311) {
    application();
    ScriptedBroker broker([](int level) {
        return level == 5 ? ScriptedBroker::Reply{std::string("\x20\x02\x00\x01", 4), true}
                          : ScriptedBroker::Reply{std::string("\x20\x02\x00\x00", 4), false};
    });
    LinkLog log;
    const MosquittoPublisher publisher(brokerAt(broker.port(), "v311-test"), log.recorder());
    ASSERT_TRUE(processEventsUntil([&] { return !log.events.empty(); }, 30s));
    EXPECT_EQ(log.events[0].state, LinkState::Connected) << log.events[0].reason;
    EXPECT_EQ(broker.levels(), (std::vector<int>{5, 4}));
}

// A broker whose name server does not answer keeps the network thread in its name lookup past
// the publisher's goodbye time: the publisher leaves the thread behind and is freed. When the
// lookup ends at last, the thread must find its state alive, tell nobody, and end. Under the
// sanitize preset a touch of the freed publisher, or a client never destroyed, ends the copy in
// the private network with AddressSanitizer's report. (The alternatives on loopback do not hold
// the thread: a listener that never answers CONNECT, or one whose queue is full, leave it in a
// loop that sees the stop within 200 ms.)
TEST(MosquittoPublisherTest, ANameLookupOutlastingTheGoodbyeIsLeftBehindAndTellsNobody) {
    if (!inPrivateNetwork()) {
        const fs::path dir =
            fs::temp_directory_path() / ("pemvora-mqtt-lookup-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        // One attempt of the longest time glibc allows: the lookup ends when the server answers.
        std::ofstream(dir / "resolv.conf") << "nameserver 127.0.0.1\n"
                                           << "options timeout:30 attempts:1\n";
        const PrivateRun run = runTestInPrivateNetwork(dir / "resolv.conf");
        fs::remove_all(dir);
        if (!run.unavailable.empty()) {
            GTEST_SKIP() << "no network of its own for the test: " << run.unavailable;
        }
        EXPECT_EQ(run.status, 0) << "the test in a network of its own failed, as printed above";
        return;
    }

    application();
    SilentNameServer nameServer;
    const std::size_t threadsBefore = threadCount();
    bool publisherGone = false;
    int toldAfterTheEnd = 0;
    BrokerConnection broker = brokerAt(1883, "lookup-test");
    broker.host = "broker.pemvora.test";
    auto publisher = std::make_unique<MosquittoPublisher>(broker, [&](const LinkEvent& /*event*/) {
        if (publisherGone) {
            ++toldAfterTheEnd;
        }
    });
    ASSERT_TRUE(nameServer.waitForQuery(10s))
        << "the broker's name was never asked of 127.0.0.1:53 (hosts in /etc/nsswitch.conf?)";

    const auto goodbyeStart = std::chrono::steady_clock::now();
    publisher.reset();
    publisherGone = true;
    const auto goodbye = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - goodbyeStart);
    ASSERT_GT(threadCount(), threadsBefore) << "the network thread was not left behind";

    nameServer.answerAll();
    EXPECT_TRUE(processEventsUntil([&] { return threadCount() == threadsBefore; }, 10s))
        << "the network thread left behind did not end once its lookup failed";
    QCoreApplication::processEvents();
    EXPECT_EQ(toldAfterTheEnd, 0);
    std::cout << "publisher's end took " << goodbye.count() << " ms, the lookup unanswered\n";
}

}  // namespace
}  // namespace pemvora::platform::mqtt
