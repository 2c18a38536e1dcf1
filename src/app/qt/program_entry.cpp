#include "app/qt/program_entry.h"

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/monitor_run.h"
#include "app/publishing_setup.h"
#include "app/qt/qt_binding.h"
#include "app/qt/window_view.h"
#include "app/run_plan.h"
#include "app/settings_file.h"
#include "platform/command_line.h"
#include "platform/file_size_limit.h"
#include "platform/qt/fonts.h"
#include "platform/qt/qt_conversions.h"
#include "platform/qt/qt_settings.h"
#include "platform/stop_signals.h"

namespace pemvora::app::qt {
namespace {

constexpr int kFatalExitCode = -1;
// A display that cannot be had is a failure of the user's environment, as for other programs.
constexpr int kNoDisplayExitCode = 1;

constexpr const char* kUsage =
    "usage: pemvora-meter [-h | --help | -V | --version] [QT-OPTION]...\n"
    "\n"
    "The monitor window of the Pemvora voltage, current and power meter: pick the port number,\n"
    "press 打开串口, and the readings, the elapsed-time clock with Wh and Ah, and the chart run;\n"
    "tick 保存记录数据为 to append one line a second to the daily log QUMA<year><month><day>.csv\n"
    "(its tooltip names the file). It needs a display; Qt's own options (-platform, ...) apply.\n"
    "\n"
    "Settings come from ~/.config/pemvora/pemvora.conf, read once at start: reconnect=true in\n"
    "its [port] section tries a failed or lost port again every 2 s; an [mqtt] section\n"
    "publishes the readings to a broker.\n"
    "\n"
    "  -h, --help    print this help and exit\n"
    "  -V, --version print the version and exit\n"
    "  QT-OPTION     one of Qt's: -platform NAME, -display NAME, -geometry WxH+X+Y,\n"
    "                -style NAME, -stylesheet FILE, -reverse, ...\n";

// Qt's own options, which QApplication takes from the command line itself: those with a value
// (-platform xcb, -platform=xcb), then those without. Qt reads them with one dash or two.
constexpr const char* kQtValueOptions[] = {"platform",        "platformpluginpath",
                                           "platformtheme",   "plugin",
                                           "qwindowgeometry", "qwindowicon",
                                           "qwindowtitle",    "display",
                                           "geometry",        "style",
                                           "stylesheet",      "session",
                                           "qmljsdebugger"};
constexpr const char* kQtSwitches[] = {"reverse", "nograb", "dograb", "widgetcount"};

// Qt's option named by `arg` without its dashes ("platform" for "-platform=xcb"), else empty.
std::string qtOptionName(const std::string& arg) {
    if (arg.size() < 2 || arg[0] != '-') {
        return {};
    }
    const std::size_t start = arg[1] == '-' ? 2 : 1;
    return arg.substr(
        start, arg.find('=') == std::string::npos ? std::string::npos : arg.find('=') - start);
}

// What the command line asks besides Qt's options, and the value of -platform and -display.
struct OwnArguments {
    std::vector<std::string> args;
    std::string platform;
    std::string display;
    std::string withoutValue;  // Qt's option that ends the line without its value ("-platform")
};

OwnArguments withoutQtOptions(int argc, char** argv) {
    OwnArguments own;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            own.args.insert(own.args.end(), argv + i, argv + argc);
            break;
        }
        const std::string name = qtOptionName(arg);
        if (std::find(std::begin(kQtSwitches), std::end(kQtSwitches), name) !=
            std::end(kQtSwitches)) {
            continue;
        }
        if (std::find(std::begin(kQtValueOptions), std::end(kQtValueOptions), name) ==
            std::end(kQtValueOptions)) {
            own.args.push_back(arg);
            continue;
        }
        std::string value;
        if (const std::size_t equals = arg.find('='); equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            own.withoutValue = arg;
            continue;
        }
        if (name == "platform") {
            own.platform = value;
        } else if (name == "display") {
            own.display = value;
        }
    }
    return own;
}

bool isEmpty(const char* text) {
    return text == nullptr || *text == '\0';
}

// True when the platform Qt will start is X11's and nothing names an X display to connect to.
bool noDisplayToConnectTo(const OwnArguments& own) {
    std::string platform = own.platform;
    if (platform.empty() && !isEmpty(std::getenv("QT_QPA_PLATFORM"))) {
        platform = std::getenv("QT_QPA_PLATFORM");
    }
    // Without a choice, Qt takes Wayland when the session has one.
    if (platform.empty() && !isEmpty(std::getenv("WAYLAND_DISPLAY"))) {
        return false;
    }
    const bool x11 = platform.empty() || platform.rfind("xcb", 0) == 0;
    return x11 && own.display.empty() && isEmpty(std::getenv("DISPLAY"));
}

// Set once the platform has started; until then Qt's notes on the way to a failure are
// left out, so that a failed start-up says one line.
bool platformStarted = false;

// Qt's note on the X display it could not reach (":5" of "could not connect to display :5"),
// kept for the fatal error that follows.
std::string unreachableDisplay;

// A fatal error of the platform ends the process after one line instead of the abort Qt would
// end it with: exit 1 for a display that does not answer, -1 after the first line of Qt's
// report for any other.
void reportMessage(QtMsgType type, const QMessageLogContext& /*context*/, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    if (type == QtFatalMsg) {
        if (!unreachableDisplay.empty()) {
            std::fprintf(stderr,
                         "pemvora-meter: cannot connect to a display (%s does not answer)\n",
                         unreachableDisplay.c_str());
            std::fflush(stderr);
            std::_Exit(kNoDisplayExitCode);
        }
        const qsizetype end = bytes.indexOf('\n');
        std::fprintf(stderr, "pemvora-meter: %s\n",
                     (end < 0 ? bytes : bytes.left(end)).constData());
        std::fflush(stderr);
        std::_Exit(kFatalExitCode & 0xFF);
    }
    if (platformStarted) {
        std::fprintf(stderr, "pemvora-meter: %s\n", bytes.constData());
        return;
    }
    static const QByteArray kNoDisplay = "could not connect to display";
    if (bytes.startsWith(kNoDisplay)) {
        unreachableDisplay = bytes.mid(kNoDisplay.size()).trimmed().toStdString();
    }
}

// The window's run from the user's settings file, read once: reconnecting a failed or lost port
// when its [port] section says reconnect=true, publishing to a broker when it has an [mqtt]
// section. Its problems (with the file and line) are said once on standard error; the [mqtt]
// section's problem also stands in the lamp's tooltip.
RunPlan planFromSettings() {
    const SettingsReading reading =
        readSettingsFile(platform::qt::toStdString(platform::qt::userSettingsPath()),
                         {std::getenv(kPasswordVariable), QtBinding::hostName(), true});
    for (const std::string& line : reading.lines) {
        std::fprintf(stderr, "pemvora-meter: %s\n", line.c_str());
    }
    return reading.plan;
}

// Closes the windows at a stop signal (SIGTERM of a logout or a kill, SIGHUP, SIGINT) as Esc
// closes the window: the port is closed, which gives the line its settings back and removes its
// lock, and the daily log keeps its last whole line. The signal's handler only wakes the event
// loop, through its pipe (or, without one, a look at the flag every 100 ms).
class StopSignalCloser {
public:
    StopSignalCloser() {
        if (platform::stopSignalDescriptor() >= 0) {
            notifier_.emplace(platform::stopSignalDescriptor(), QSocketNotifier::Read);
            QObject::connect(&*notifier_, &QSocketNotifier::activated, [] { closeOnStop(); });
        } else {
            QObject::connect(&poll_, &QTimer::timeout, [] { closeOnStop(); });
            poll_.start(kPollMs);
        }
    }

private:
    static constexpr int kPollMs = 100;

    static void closeOnStop() {
        if (platform::stopRequested()) {
            platform::clearStopRequest();  // empties the pipe, which would wake the loop again
            QApplication::closeAllWindows();
        }
    }

    std::optional<QSocketNotifier> notifier_;
    QTimer poll_;
};

int run(int argc, char** argv) {
    // A stop signal from here on waits for the window, instead of ending the process at once.
    platform::catchStopSignals();
    // Fontconfig reads its configuration and font caches (some 8 ms here) on a thread of its own
    // while the application connects to the display: the window's first font would wait for it.
    std::jthread fontSetup([] { FcInit(); });
    QApplication application(argc, argv);
    const StopSignalCloser stopSignalCloser;
    fontSetup.join();
    // The window's own faces, before its first text: they hold every character it draws.
    platform::qt::loadWindowFaces(platform::qt::windowFacesFolder());
    platformStarted = true;
    // Whatever is looked up relative to the working folder is found beside the executable,
    // wherever it was started; the daily log's folder is a full path of its own.
    QDir::setCurrent(QCoreApplication::applicationDirPath());

    QtBinding binding;
    MonitorRun monitorRun(binding, planFromSettings());
    WindowView view(binding);
    monitorRun.start(&view);
    QApplication::exec();
    monitorRun.exit();
    return 0;
}

}  // namespace

int programEntry(int argc, char** argv) {
    // The daily log may meet a file-size limit: its write then fails and the line is lost.
    platform::ignoreFileSizeLimitSignal();
    // Qt's options are left to Qt; the rest are the program's, answered without a display.
    const platform::CommandLine line("pemvora-meter", kUsage);
    const OwnArguments own = withoutQtOptions(argc, argv);
    if (const std::optional<int> status = line.parse(own.args, stdout, stderr)) {
        return *status;
    }
    if (!own.withoutValue.empty()) {
        return line.refuse(stderr, "missing value after " + own.withoutValue);
    }
    if (noDisplayToConnectTo(own)) {
        std::fputs("pemvora-meter: cannot connect to a display (DISPLAY is not set)\n", stderr);
        return kNoDisplayExitCode;
    }
    qInstallMessageHandler(reportMessage);
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("pemvora-meter: out of memory at start-up\n", stderr);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pemvora-meter: %s\n", error.what());
    }
    return kFatalExitCode;
}

}  // namespace pemvora::app::qt
