// How much a broker link shakes the monitor's ticks: the housekeeping timer (时钟2, here at
// 100 ms for more samples) of a monitor streaming a steady meter and recording, publishing to
// a broker that is absent, black-holed or real, against no publishing at all. Prints the ticks'
// spacing: median, 99th percentile and worst deviation from the period, in milliseconds.
//
//   mqtt_tick_jitter none|refused|blackhole|PORT [SECONDS]
//
// refused: nothing listens on the port. blackhole: a listener whose queue is full, so the
// kernel drops every connection attempt unanswered. PORT: a broker on 127.0.0.1:PORT.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/monitor.h"
#include "platform/clock.h"
#include "platform/mqtt/mosquitto_publisher.h"
#include "platform/qt/timer_driver.h"
#include "platform/testing/fake_files.h"
#include "platform/testing/fake_serial_device.h"
#include "platform/testing/hex.h"
#include "publish/meter_publication.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPeriodMs = 100;
constexpr const char* kSteadyFrame = "A1 07 00 10 01 02 03 04 05 00 01 02 03 04";

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A listening socket on a free port; with `fill`, its one-place queue is taken by a
// connection of our own, so further attempts get no answer at all.
struct Listener {
    int fd = -1;
    int filler = -1;
    int port = 0;
    explicit Listener(bool fill) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, 0) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::perror("listener");
            std::exit(1);
        }
        port = ntohs(address.sin_port);
        if (fill) {
            filler = ::socket(AF_INET, SOCK_STREAM, 0);
            const sockaddr_in to = loopback(port);
            if (::connect(filler, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
                std::perror("filler");
                std::exit(1);
            }
        }
    }
    ~Listener() {
        ::close(filler);
        ::close(fd);
    }
};

pemvora::platform::mqtt::BrokerConnection brokerAt(int port,
                                                   const pemvora::publish::Topics& topics) {
    pemvora::platform::mqtt::BrokerConnection connection;
    connection.host = "127.0.0.1";
    connection.port = port;
    connection.clientId = "pemvora-jitter";
    connection.will = pemvora::publish::MeterPublication::availabilityWill(topics);
    return connection;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "none";
    const int seconds = argc > 2 ? std::stoi(argv[2]) : 20;

    pemvora::platform::SystemClock clock;
    pemvora::testing::FakeSerialDevice device;
    pemvora::testing::FakeFiles files;
    pemvora::app::Monitor monitor(pemvora::app::Services{clock, device, files});
    monitor.createGlobals();
    monitor.initMainWindow();
    monitor.form.串口号.select(0);
    monitor.form.按钮1.click();
    monitor.form.记录数据选择框.setChecked(1);
    monitor.form.时钟2.setPeriod(kPeriodMs);

    std::unique_ptr<Listener> listener;
    int port = 0;
    if (mode == "refused" || mode == "blackhole") {
        listener = std::make_unique<Listener>(mode == "blackhole");
        port = listener->port;
        if (mode == "refused") {
            listener.reset();  // the port is free again: nothing listens
        }
    } else if (mode != "none") {
        port = std::stoi(mode);
    }
    const pemvora::publish::Topics topics{"jitter-com1", "homeassistant"};
    std::unique_ptr<pemvora::platform::mqtt::MosquittoPublisher> client;
    int linkEvents = 0;
    if (port != 0) {
        client = std::make_unique<pemvora::platform::mqtt::MosquittoPublisher>(
            brokerAt(port, topics), [&](const pemvora::platform::LinkEvent& event) {
                ++linkEvents;
                monitor.publication()->onLink(event);
            });
        monitor.publishTo(*client,
                          pemvora::publish::PublicationSettings{topics, true, "mqtt://127.0.0.1"});
    }

    std::vector<Clock::time_point> ticks;
    auto housekeeping = monitor.form.时钟2.onTick;
    monitor.form.时钟2.onTick = [&] {
        ticks.push_back(Clock::now());
        housekeeping();
    };
    pemvora::platform::qt::QtTimerDriver driver(monitor.form.时钟2);
    // The meter: one frame every 60 ms, as at 2400 baud.
    const std::vector<std::uint8_t> frame = pemvora::testing::hexBytes(kSteadyFrame);
    QTimer meter;
    QObject::connect(&meter, &QTimer::timeout, [&] { device.deliver(frame); });
    meter.start(60);
    QTimer::singleShot(seconds * 1000, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
    monitor.form.端口1.stop();
    monitor.stopPublishing();
    client.reset();

    std::vector<double> deviations;
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        const double ms =
            std::chrono::duration<double, std::milli>(ticks[i] - ticks[i - 1]).count();
        deviations.push_back(std::fabs(ms - kPeriodMs));
    }
    if (deviations.empty()) {
        std::puts("no ticks");
        return 1;
    }
    std::printf(
        "%-9s ticks %zu  link events %d  deviation from %d ms: median %.3f  p99 %.3f  "
        "max %.3f ms\n",
        mode.c_str(), ticks.size(), linkEvents, kPeriodMs, percentile(deviations, 0.5),
        percentile(deviations, 0.99), *std::max_element(deviations.begin(), deviations.end()));
    return 0;
}
