#include "app/qt/program_entry.h"

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/monitor_run.h"
#include "app/publishing_setup.h"
#include "app/qt/qt_binding.h"
#include "app/qt/window_view.h"
#include "app/run_plan.h"
#include "app/window_settings.h"
#include "platform/file_size_limit.h"
#include "platform/qt/qt_settings.h"

namespace pemvora::app::qt {
namespace {

constexpr int kFatalExitCode = -1;

constexpr const char* kUsage =
    "usage: pemvora-meter [--help | --version]\n"
    "\n"
    "The monitor window of the Pemvora voltage, current and power meter: pick the port number,\n"
    "press 打开串口, and the readings, the elapsed-time clock with Wh and Ah, and the chart run;\n"
    "tick 保存记录数据为 to append one line a second to the daily log QUMA<year><month><day>.csv\n"
    "(its tooltip names the file). It needs a display; Qt's own options (-platform, ...) apply.\n"
    "\n"
    "Settings come from ~/.config/pemvora/pemvora.conf, read once at start: reconnect=true in\n"
    "its [port] section tries a failed or lost port again every 2 s; an [mqtt] section\n"
    "publishes the readings to a broker.\n";

// Set once the platform has started; until then Qt's notes on the way to a failure are
// left out, so that a failed start-up says one line.
bool platformStarted = false;

// A fatal error of the platform (no display to connect to, say) ends the process with -1
// after the first line of Qt's own report, instead of the abort Qt would end it with.
void reportMessage(QtMsgType type, const QMessageLogContext& /*context*/, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    if (type == QtFatalMsg) {
        const qsizetype end = bytes.indexOf('\n');
        std::fprintf(stderr, "pemvora-meter: %s\n",
                     (end < 0 ? bytes : bytes.left(end)).constData());
        std::fflush(stderr);
        std::_Exit(kFatalExitCode & 0xFF);
    }
    if (platformStarted) {
        std::fprintf(stderr, "pemvora-meter: %s\n", bytes.constData());
    }
}

// The window's run from the user's settings file, read once: reconnecting a failed or lost port
// when its [port] section says reconnect=true, publishing to a broker when it has an [mqtt]
// section. A file that does not parse is said once on standard error and left out whole; a
// section that does not parse is said once and left out alone, the other still applies. The
// [mqtt] section's problem also stands in the lamp's tooltip.
RunPlan planFromSettings() {
    std::string problem;
    const auto settings = platform::qt::readSettingsFile(platform::qt::userSettingsPath(), problem);
    if (!problem.empty()) {
        std::fprintf(stderr, "pemvora-meter: %s; starting without it\n", problem.c_str());
        return {};
    }
    std::vector<std::string> warnings;
    RunPlan plan = windowRunPlan(windowSettingsFrom(*settings), std::getenv(kPasswordVariable),
                                 QtBinding::hostName(), warnings);
    for (const std::string& warning : warnings) {
        std::fprintf(stderr, "pemvora-meter: %s\n", warning.c_str());
    }
    return plan;
}

int run(int argc, char** argv) {
    // Fontconfig reads its configuration and font caches (some 8 ms here) on a thread of its own
    // while the application connects to the display: the window's first font would wait for it.
    std::jthread fontSetup([] { FcInit(); });
    QApplication application(argc, argv);
    fontSetup.join();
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
    // The two requests answered without a display; everything else is Qt's (-platform, ...).
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("pemvora-meter " PEMVORA_VERSION);
        return 0;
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
