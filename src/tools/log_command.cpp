#include "tools/log_command.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "app/qt/monitor_runtime.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "tools/command_line.h"
#include "tools/stop_signals.h"

namespace pemvora::tools {
namespace {

constexpr const char* kUsage =
    "usage: pemvora log --port N | --device PATH [--record] [--stopwatch] [--log-dir DIR]\n"
    "                   [--for SECONDS]\n"
    "\n"
    "The monitor without its window, for a machine with no display (a bench computer\n"
    "reached over SSH, a single-board computer beside the meter). It runs the window's own\n"
    "handlers and timers and opens port N (1 to 20) as the button 打开串口 does.\n"
    "\n"
    "  --port N      the port to open, as in the window's port list\n"
    "  --device PATH open the device PATH (a /dev/serial/by-id/... name, say) instead of\n"
    "                port N's; an empty PATH leaves the choice to --port\n"
    "  --record      tick 保存记录数据为: one line a second into the daily log\n"
    "                QUMA<year><month><day>.csv, beside the pemvora executable while that\n"
    "                folder is writable, otherwise in ~/Documents/Pemvora\n"
    "  --stopwatch   start the elapsed-time clock, so the log's Wh and Ah grow\n"
    "  --log-dir DIR write the daily log into DIR instead (created when missing)\n"
    "  --for SECONDS end after that long (a tick due at the very end still runs);\n"
    "                otherwise run until Ctrl-C, SIGTERM or SIGHUP\n"
    "\n"
    "Each change of the port's state goes to standard error: opened (with the device),\n"
    "failed or lost (with the reason). A lost port stays closed; the readings fall to 0 and\n"
    "the log goes on. Exit code 0, or 1 when the port never opened, 2 for a usage error or a\n"
    "log folder that cannot be written.\n";

constexpr int kFirstPort = 1;
constexpr int kLastPort = 20;
// How often the stop flag of the signal handler is looked at.
constexpr int kStopPollMs = 100;
// The end of --for is inclusive: a tick of 时钟2 due exactly then still writes its line.
constexpr int kEndGraceMs = 200;
// Longest --for a Qt timer can hold, in seconds (about 23 days).
constexpr double kMaxSeconds = 2'000'000;

struct Options {
    int port = 0;
    bool record = false;
    bool stopwatch = false;
    std::optional<double> seconds;
    std::string device;  // empty: port `port` by number
    std::optional<std::string> logDirectory;
};

// Returns the empty text, or what is wrong with the command line.
std::string parse(std::span<const std::string> args, Options& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (flag == "--record") {
            options.record = true;
            continue;
        }
        if (flag == "--stopwatch") {
            options.stopwatch = true;
            continue;
        }
        if (flag != "--port" && flag != "--for" && flag != "--device" && flag != "--log-dir") {
            return "unknown option '" + flag + "'";
        }
        if (i + 1 >= args.size()) {
            return "missing value after " + flag;
        }
        const std::string& value = args[++i];
        if (flag == "--device") {
            options.device = value;
        } else if (flag == "--log-dir") {
            if (value.empty()) {
                return "--log-dir needs a folder";
            }
            options.logDirectory = value;
        } else if (flag == "--port") {
            if (!parseInt(value, options.port) || options.port < kFirstPort ||
                options.port > kLastPort) {
                return "--port needs a port number from 1 to 20, not '" + value + "'";
            }
        } else {
            double seconds = 0;
            if (!parseSeconds(value, seconds, kMaxSeconds)) {
                return "--for needs a number of seconds from 0 to 2000000, not '" + value + "'";
            }
            options.seconds = seconds;
        }
    }
    if (options.port == 0 && options.device.empty()) {
        return "--port or --device is required";
    }
    return {};
}

void say(std::FILE* err, const std::string& line) {
    std::fputs(("pemvora log: " + line + "\n").c_str(), err);
    std::fflush(err);
}

// Reports each change of 端口1's state: opened, failed or lost. Closing on the way (a stop
// before a start, or the stop that comes before a loss's reason) is no state of its own.
class PortReporter {
public:
    // `portName` names the port in the reports ("port 3").
    PortReporter(app::qt::MonitorRuntime& runtime, std::string portName, std::FILE* err)
        : runtime_(runtime),
          portName_(std::move(portName)),
          err_(err),
          subscription_(runtime.monitor().form.端口1.changed.subscribe([this] { update(); })) {}

    [[nodiscard]] bool everOpened() const { return everOpened_; }

private:
    enum class State { Closed, Opened, Failed, Lost };

    void update() {
        const platform::SerialPort& port = runtime_.monitor().form.端口1;
        if (port.isOpen()) {
            if (state_ != State::Opened) {
                state_ = State::Opened;
                everOpened_ = true;
                say(err_, portName_ + " opened: " + runtime_.devicePath());
            }
            return;
        }
        const std::string& reason = port.failureReason();
        if (reason.empty()) {
            return;
        }
        const State next = state_ == State::Opened ? State::Lost : State::Failed;
        if (next == state_ && reason == reason_) {
            return;
        }
        state_ = next;
        reason_ = reason;
        say(err_, portName_ + (next == State::Lost ? " lost: " : " failed: ") + reason);
    }

    app::qt::MonitorRuntime& runtime_;
    std::string portName_;
    std::FILE* err_;
    platform::Notifier::Subscription subscription_;
    State state_ = State::Closed;
    std::string reason_;
    bool everOpened_ = false;
};

int run(const Options& options, std::FILE* out, std::FILE* err) {
    // QCoreApplication keeps a reference to argc and reads argv for its whole life.
    int argc = 1;
    char name[] = "pemvora";
    char* argv[] = {name, nullptr};
    std::unique_ptr<QCoreApplication> application;
    if (QCoreApplication::instance() == nullptr) {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }

    clearStopRequest();
    catchStopSignals();

    // The window's start-up, less the window: globals, 时钟2 ticking, the created handler.
    app::qt::MonitorRuntime runtime;
    app::Monitor& monitor = runtime.monitor();
    if (options.logDirectory) {
        runtime.setLogDirectory(*options.logDirectory);
    }
    runtime.pinDevice(options.device);
    PortReporter reporter(runtime,
                          options.device.empty() ? "port " + platform::intToText(options.port)
                                                 : "device " + options.device,
                          err);
    monitor.createGlobals();
    runtime.startTimers();
    monitor.initMainWindow();

    monitor.form.串口号.select(
        static_cast<std::size_t>(std::max(options.port, kFirstPort) - kFirstPort));
    monitor.form.按钮1.click();
    if (options.record) {
        monitor.form.记录数据选择框.setChecked(1);
    }
    if (options.stopwatch) {
        monitor.form.按钮2.click();
    }
    if (options.record) {
        say(err, "recording into " + runtime.dailyLogPath());
    }

    QTimer stopPoll;
    QObject::connect(&stopPoll, &QTimer::timeout, [&stopPoll] {
        if (stopRequested()) {
            stopPoll.stop();
            QCoreApplication::quit();
        }
    });
    stopPoll.start(kStopPollMs);
    QTimer end;
    end.setSingleShot(true);
    end.setTimerType(Qt::PreciseTimer);
    QObject::connect(&end, &QTimer::timeout, [] { QCoreApplication::quit(); });
    if (options.seconds) {
        end.start(static_cast<int>(std::llround(*options.seconds * 1000)) + kEndGraceMs);
    }

    QCoreApplication::exec();

    runtime.shutDown();
    monitor.releaseGlobals();
    say(err, "stopped");
    std::fflush(out);
    return reporter.everOpened() ? 0 : 1;
}

}  // namespace

int runLog(std::span<const std::string> args, std::FILE* out, std::FILE* err) {
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(kUsage, out);
        return 0;
    }
    Options options;
    if (const std::string problem = parse(args, options); !problem.empty()) {
        std::fprintf(err, "pemvora log: %s\n\n%s", problem.c_str(), kUsage);
        return 2;
    }
    // The log folder is made ready before the port opens: a folder that cannot be written
    // ends the run before it starts instead of losing every line.
    if (options.logDirectory) {
        std::error_code ec;
        const std::string dir =
            std::filesystem::absolute(*options.logDirectory, ec).lexically_normal().string();
        if (const std::string problem = platform::prepareLogDirectory(dir); !problem.empty()) {
            std::fprintf(err, "pemvora log: --log-dir %s: %s\n", dir.c_str(), problem.c_str());
            return 2;
        }
        options.logDirectory = dir;
    }
    return run(options, out, err);
}

}  // namespace pemvora::tools
