#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "process.h"

namespace pemvora::e2e {

// A program found on PATH (or in /usr/sbin, where Debian puts the broker); throws if missing.
std::filesystem::path programOnPath(const std::string& name);

// A real mosquitto broker of the test's own on 127.0.0.1, at a port that was free, with a
// configuration the test writes into `dir`. As root it stays root (it would otherwise drop to
// the user 'mosquitto', who may not read the test's folder); it keeps nothing on disk.
class Broker {
public:
    // `extra` is more configuration, appended to the listener's.
    explicit Broker(const std::filesystem::path& dir, const std::string& extra = "");
    ~Broker();
    Broker(const Broker&) = delete;
    Broker& operator=(const Broker&) = delete;

    [[nodiscard]] int port() const { return port_; }
    [[nodiscard]] std::string url() const { return "mqtt://127.0.0.1:" + std::to_string(port_); }

    // Stops the broker (SIGTERM, as a service manager does) and waits for its end.
    void stop();
    // Starts it again on the same port and waits until it accepts connections.
    void start();

    // Its log so far.
    [[nodiscard]] std::string log() const;

private:
    std::filesystem::path dir_;
    std::filesystem::path config_;
    int port_ = 0;
    std::unique_ptr<Process> process_;
    std::string earlierLog_;
};

// A port of 127.0.0.1 that nothing listened on a moment ago.
int freeLoopbackPort();

// A certificate authority of the test's own and a server certificate it signed for the
// address 127.0.0.1, made with openssl in `dir`.
struct TestCertificates {
    std::filesystem::path authority;  // the CA's certificate (PEM)
    std::filesystem::path certificate;
    std::filesystem::path key;
};
TestCertificates writeTestCertificates(const std::filesystem::path& dir);

// A password file for the broker (mosquitto_passwd) with one user.
void writeBrokerPasswords(const std::filesystem::path& file, const std::string& user,
                          const std::string& password);

// One message as a subscriber saw it.
struct Received {
    bool retained = false;
    std::string topic;
    std::string payload;
};

// mosquitto_sub on `topics` of a broker, printing each message as it arrives.
class Subscriber {
public:
    Subscriber(const Broker& broker, const std::filesystem::path& dir,
               const std::vector<std::string>& topics = {"pemvora/#", "homeassistant/#"});

    // Every message so far, in order of arrival.
    [[nodiscard]] std::vector<Received> messages() const;
    // Those on `topic`.
    [[nodiscard]] std::vector<Received> on(const std::string& topic) const;
    // Waits until `count` messages arrived on `topic`; false on timeout.
    bool waitFor(const std::string& topic, std::size_t count, std::chrono::milliseconds timeout);
    // Waits until the last message on `topic` is `payload`; false on timeout.
    bool waitForLast(const std::string& topic, const std::string& payload,
                     std::chrono::milliseconds timeout);

private:
    std::unique_ptr<Process> process_;
};

}  // namespace pemvora::e2e
