/*
 * Runs a real mosquitto broker on a loopback port for end-to-end tests, along with the
 * certificates, password file and subscriber such tests need. Each helper is an external program
 * looked up by programOnPath and run as a Process. A Broker writes its configuration once and then
 * starts; it can be stopped and started again on the same port, with the log of earlier runs kept.
 * A Subscriber wraps mosquitto_sub and parses its printed lines anew on each query, so its wait
 * functions simply poll that output.
 */
#include "broker.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pemvora::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace

int freeLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 asks the kernel to pick a free port; getsockname then reads back which one it chose.
    // The socket is closed before returning so that the broker can bind the number itself.
    sockaddr_in address = loopback(0);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("no free port on 127.0.0.1");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

namespace {

bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = loopback(port);
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

}  // namespace

fs::path programOnPath(const std::string& name) {
    const char* given = std::getenv("PATH");
    std::string path = given != nullptr ? given : "";
    // The system folders come last, so a program found through PATH wins, while one in /usr/sbin
    // is still found when PATH leaves that out. With PATH unset the string begins with a colon,
    // and the empty entry this yields is skipped below.
    path += ":/usr/sbin:/usr/bin";
    std::istringstream folders(path);
    for (std::string folder; std::getline(folders, folder, ':');) {
        fs::path candidate = fs::path(folder) / name;
        if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    throw std::runtime_error(name + " is not installed (scripts/ensure-deps.sh installs it)");
}

Broker::Broker(const fs::path& dir, const std::string& extra)
    : dir_(dir), config_(dir / "mosquitto.conf"), port_(freeLoopbackPort()) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // start() hands it to mosquitto. Started as root, mosquitto would otherwise switch to another
    // account, hence "user root". Anonymous clients are allowed unless the extra lines mention
    // password_file.
    std::ofstream(config_) << "listener " << port_ << " 127.0.0.1\n"
                           << "persistence false\n"
                           << "log_dest stderr\n"
                           << (::geteuid() == 0 ? "user root\n" : "")
                           << (extra.find("password_file") == std::string::npos
                                   ? "allow_anonymous true\n"
                                   : "allow_anonymous false\n")
                           << extra;
    start();
}

Broker::~Broker() {
    // Null after stop(), when there is nothing left to end.
    if (process_) {
        process_->signal(SIGTERM);
        process_->wait(5s);
    }
}

void Broker::start() {
    process_ = std::make_unique<Process>(programOnPath("mosquitto"),
                                         std::vector<std::string>{"-c", config_.string()}, dir_);
    // The wait also ends when the process exits, so a bad configuration fails at once instead of
    // after 10 seconds. The second running() check tells that case apart from a broker that
    // accepts connections.
    if (!waitUntil([this] { return accepts(port_) || !process_->running(); }, 10s) ||
        !process_->running()) {
        throw std::runtime_error("mosquitto did not start: " + process_->errors());
    }
}

void Broker::stop() {
    // Needs a started broker, as process_ is used without a check. The log has to be copied before
    // reset() discards the process; port_ and config_ stay, so start() can follow.
    process_->signal(SIGTERM);
    process_->wait(5s);
    earlierLog_ += process_->errors();
    process_.reset();
}

std::string Broker::log() const {
    return earlierLog_ + (process_ ? process_->errors() : "");
}

TestCertificates writeTestCertificates(const fs::path& dir) {
    fs::create_directories(dir);
    TestCertificates made{dir / "ca.pem", dir / "server.pem", dir / "server.key"};
    // Options for a new P-256 key, shared by both req steps. With -nodes the key is written
    // unencrypted, so openssl doesn't stop to ask for a passphrase.
    const std::vector<std::string> ellipticKey{"-newkey", "ec", "-pkeyopt",
                                               "ec_paramgen_curve:prime256v1", "-nodes"};
    std::ofstream(dir / "server.ext") << "subjectAltName=IP:127.0.0.1\n"
                                      << "basicConstraints=CA:FALSE\n"
                                      << "extendedKeyUsage=serverAuth\n";
    std::vector<std::vector<std::string>> steps{
        {"req", "-x509", "-days", "2", "-subj", "/CN=Pemvora test CA", "-addext",
         "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
         "-keyout", (dir / "ca.key").string(), "-out", made.authority.string()},
        {"req", "-subj", "/CN=127.0.0.1", "-keyout", made.key.string(), "-out",
         (dir / "server.csr").string()},
        {"x509", "-req", "-days", "2", "-in", (dir / "server.csr").string(), "-CA",
         made.authority.string(), "-CAkey", (dir / "ca.key").string(), "-CAcreateserial",
         "-extfile", (dir / "server.ext").string(), "-out", made.certificate.string()},
    };
    // The options go in after "req -x509" here and after "req" in the next step. The steps must
    // run in order: the third signs server.csr from the second with ca.key from the first.
    steps[0].insert(steps[0].begin() + 2, ellipticKey.begin(), ellipticKey.end());
    steps[1].insert(steps[1].begin() + 1, ellipticKey.begin(), ellipticKey.end());
    for (const std::vector<std::string>& args : steps) {
        Process openssl(programOnPath("openssl"), args, dir);
        if (openssl.wait(20s) != 0) {
            throw std::runtime_error("openssl " + args[0] + " failed: " + openssl.errors());
        }
    }
    return made;
}

void writeBrokerPasswords(const fs::path& file, const std::string& user,
                          const std::string& password) {
    // -c creates the file anew, so a second call with the same file replaces the earlier user; -b
    // takes the password from the arguments instead of prompting.
    Process passwd(programOnPath("mosquitto_passwd"), {"-c", "-b", file.string(), user, password},
                   file.parent_path());
    if (passwd.wait(10s) != 0) {
        throw std::runtime_error("mosquitto_passwd failed: " + passwd.errors());
    }
}

Subscriber::Subscriber(const Broker& broker, const fs::path& dir,
                       const std::vector<std::string>& topics) {
    // The format prints the retain flag, the topic and the payload with single spaces between
    // them, which is the layout messages() takes apart.
    std::vector<std::string> args{"-h", "127.0.0.1", "-p", std::to_string(broker.port()),
                                  "-F", "%r %t %p"};
    for (const std::string& topic : topics) {
        args.push_back("-t");
        args.push_back(topic);
    }
    process_ = std::make_unique<Process>(programOnPath("mosquitto_sub"), args, dir);
}

std::vector<Received> Subscriber::messages() const {
    std::vector<Received> received;
    std::istringstream lines(process_->output());
    for (std::string line; std::getline(lines, line);) {
        // The topic starts at index 2, after the flag and its space, and runs to the next space;
        // the rest is the payload, spaces included. "1 a/b on now" gives retained, "a/b" and "on
        // now". Lines that don't fit this layout are skipped.
        const std::size_t space = line.find(' ', 2);
        if (line.size() < 3 || space == std::string::npos) {
            continue;
        }
        received.push_back(
            Received{line[0] == '1', line.substr(2, space - 2), line.substr(space + 1)});
    }
    return received;
}

std::vector<Received> Subscriber::on(const std::string& topic) const {
    std::vector<Received> found;
    for (Received& message : messages()) {
        if (message.topic == topic) {
            found.push_back(std::move(message));
        }
    }
    return found;
}

bool Subscriber::waitFor(const std::string& topic, std::size_t count,
                         std::chrono::milliseconds timeout) {
    // Messages that were already in the output before the call count too, so count is a total and
    // not a number of new arrivals.
    return waitUntil([&] { return on(topic).size() >= count; }, timeout);
}

bool Subscriber::waitForLast(const std::string& topic, const std::string& payload,
                             std::chrono::milliseconds timeout) {
    return waitUntil(
        [&] {
            // Only the newest message on the topic counts: a matching payload that another one has
            // followed doesn't end the wait.
            const std::vector<Received> found = on(topic);
            return !found.empty() && found.back().payload == payload;
        },
        timeout);
}

}  // namespace pemvora::e2e
