// Time from a frame's last byte to the readout: a feeder thread writes frames into a
// pseudo-terminal that the monitor's own runtime reads with its real Qt serial device, and
// stamps each frame's last byte on the monotonic clock just before it writes it; the probe stamps
// the moment the readout writes 电阻显示框 (its last box). Prints the median, the 99th and 99.9th
// percentile and the largest delay.
//
//   latency_probe FRAMES PERIOD_MS idle|ticking|floor
//
// idle: the runtime alone, no timer running; ticking: the whole window as pemvora-meter shows it
// (needs a display), its clocks, log tick and chart running, so the chart is repainted every
// second and the boxes after every frame; floor: no monitor, the main thread does a blocking
// read() per byte on the line and stamps every 14th byte, the least delay the pseudo-terminal
// and the scheduler allow. Frames come PERIOD_MS apart (the meter's own are 58 ms apart); the
// first 13 bytes of each go 1 ms ahead of the last one, so the stamp covers the wake-up, read
// and decoding of that one byte. For bench/latency.sh.
#include <unistd.h>

#include <QApplication>
#include <QMetaObject>
#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "app/monitor_run.h"
#include "app/qt/qt_binding.h"
#include "app/qt/window_view.h"
#include "platform/port_resolution.h"
#include "platform/stop_signals.h"
#include "platform/terminal_line.h"

namespace {

constexpr int kPort = 20;  // the last of the port list, linked in the user's port folder
constexpr std::size_t kFrameLength = 14;

using pemvora::platform::monotonicNs;
using pemvora::platform::sleepUntil;

// The voltage of frame `index` in mV: it changes every frame.
int millivolts(int index) {
    return 10000 + index % 90000;
}

// How 电压显示框 shows frame `index`.
std::string voltageText(int index) {
    const int mv = millivolts(index);
    const std::string fraction = std::to_string(mv % 1000);
    return std::to_string(mv / 1000) + "." + std::string(3 - fraction.size(), '0') + fraction;
}

// Frame `index`: 3 voltage decimals, 3 current decimals.
std::array<std::uint8_t, kFrameLength> frame(int index) {
    std::array<std::uint8_t, kFrameLength> bytes{161, 7, 0, 16};
    int volts = millivolts(index);
    int amps = 1000 + (index * 7) % 9000;
    for (std::size_t i = 9; i-- > 4; volts /= 10) {
        bytes[i] = static_cast<std::uint8_t>(volts % 10);
    }
    for (std::size_t i = kFrameLength; i-- > 9; amps /= 10) {
        bytes[i] = static_cast<std::uint8_t>(amps % 10);
    }
    return bytes;
}

// Writes `frames` frames `periodMs` apart into `line`, stamping each last byte into `sent`.
void feed(pemvora::platform::PseudoTerminal& line, int periodMs, std::vector<std::int64_t>& sent,
          const std::atomic<bool>& stop) {
    sleepUntil(monotonicNs() + 1'500'000'000);  // past the start-up and the first paint
    std::int64_t due = monotonicNs();
    for (std::size_t i = 0; i < sent.size() && !stop; ++i) {
        const auto bytes = frame(static_cast<int>(i));
        line.write(std::span<const std::uint8_t>(bytes.data(), kFrameLength - 1));
        sleepUntil(due + 1'000'000);
        sent[i] = monotonicNs();
        line.write(std::span<const std::uint8_t>(bytes.data() + kFrameLength - 1, 1));
        due += static_cast<std::int64_t>(periodMs) * 1'000'000;
        sleepUntil(due);
    }
}

double percentile(const std::vector<std::int64_t>& sorted, double fraction) {
    const auto at = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return static_cast<double>(sorted[at]) / 1000.0;
}

int report(const std::vector<std::int64_t>& sent, const std::vector<std::int64_t>& shown,
           const std::string& mode, int periodMs) {
    if (shown.size() != sent.size()) {
        std::fprintf(stderr, "latency_probe: %zu frames sent, %zu shown\n", sent.size(),
                     shown.size());
        return 1;
    }
    std::vector<std::int64_t> delays(sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        delays[i] = shown[i] - sent[i];
    }
    std::sort(delays.begin(), delays.end());
    std::printf(
        "%-8s %zu frames %d ms apart: p50 %7.1f us, p99 %7.1f us, p99.9 %7.1f us, max %7.1f us\n",
        mode.c_str(), delays.size(), periodMs, percentile(delays, 0.5), percentile(delays, 0.99),
        percentile(delays, 0.999), static_cast<double>(delays.back()) / 1000.0);
    return 0;
}

// The floor: a blocking read() per byte, every 14th byte stamped.
int readFloor(pemvora::platform::PseudoTerminal& line, int frames, int periodMs) {
    std::vector<std::int64_t> sent(static_cast<std::size_t>(frames), 0);
    std::vector<std::int64_t> shown;
    shown.reserve(sent.size());
    const std::atomic<bool> stop = false;
    std::thread feeder([&] { feed(line, periodMs, sent, stop); });
    std::size_t bytes = 0;
    std::uint8_t byte = 0;
    while (shown.size() < sent.size() && ::read(line.slaveDescriptor(), &byte, 1) == 1) {
        if (++bytes % kFrameLength == 0) {
            shown.push_back(monotonicNs());
        }
    }
    feeder.join();
    return report(sent, shown, "floor", periodMs);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: latency_probe FRAMES PERIOD_MS idle|ticking|floor\n", stderr);
        return 2;
    }
    int frames = 0;
    int periodMs = 0;
    std::from_chars(argv[1], argv[1] + std::char_traits<char>::length(argv[1]), frames);
    std::from_chars(argv[2], argv[2] + std::char_traits<char>::length(argv[2]), periodMs);
    const std::string mode = argv[3];
    if (frames < 1 || periodMs < 2 || (mode != "idle" && mode != "ticking" && mode != "floor")) {
        std::fputs("latency_probe: FRAMES >= 1, PERIOD_MS >= 2, idle, ticking or floor\n", stderr);
        return 2;
    }

    pemvora::platform::PseudoTerminal line;
    if (const std::string problem = line.open(); !problem.empty()) {
        std::fprintf(stderr, "latency_probe: %s\n", problem.c_str());
        return 1;
    }
    if (mode == "floor") {
        return readFloor(line, frames, periodMs);
    }
    namespace fs = std::filesystem;
    const fs::path folder = pemvora::platform::userPortDirectory();
    const fs::path link = folder / ("COM" + std::to_string(kPort));
    fs::create_directories(folder);
    fs::remove(link);
    fs::create_symlink(line.slavePath(), link);

    QApplication application(argc, argv);
    pemvora::app::qt::QtBinding binding;
    pemvora::app::MonitorRun run(binding, {});
    std::optional<pemvora::app::qt::WindowView> window;
    pemvora::app::Monitor& monitor = run.monitor();
    if (mode == "ticking") {
        window.emplace(binding);
        run.start(&*window);
    } else {
        monitor.initMainWindow();
    }

    std::vector<std::int64_t> sent(static_cast<std::size_t>(frames), 0);
    std::vector<std::int64_t> shown;
    shown.reserve(sent.size());
    // Other writes (the stale-data watchdog zeroing the readings before the first frame) do not
    // show the voltage of the frame that is due.
    const auto subscription = monitor.form.电阻显示框.changed.subscribe([&] {
        const auto next = static_cast<int>(shown.size());
        if (next < frames && monitor.form.电压显示框.text() == voltageText(next)) {
            shown.push_back(monotonicNs());
        }
    });
    monitor.form.串口号.select(kPort - 1);
    monitor.form.按钮1.click();
    if (!monitor.form.端口1.isOpen()) {
        std::fprintf(stderr, "latency_probe: cannot open %s: %s\n", line.slavePath().c_str(),
                     monitor.form.端口1.failureReason().c_str());
        return 1;
    }

    std::atomic<bool> stop = false;
    std::thread feeder([&] {
        feed(line, periodMs, sent, stop);
        sleepUntil(monotonicNs() + 200'000'000);
        QMetaObject::invokeMethod(&application, "quit", Qt::QueuedConnection);
    });
    QApplication::exec();
    stop = true;
    feeder.join();
    run.shutDown();
    if (window) {
        run.exit();
    }
    fs::remove(link);
    return report(sent, shown, mode, periodMs);
}
