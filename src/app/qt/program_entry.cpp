#include "app/qt/program_entry.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "app/qt/meter_program.h"
#include "app/qt/monitor_runtime.h"
#include "platform/qt/visual_style.h"

namespace pemvora::app::qt {
namespace {

constexpr int kFatalExitCode = -1;

constexpr const char* kUsage =
    "usage: pemvora-meter [--help | --version]\n"
    "\n"
    "The monitor window of the Pemvora voltage, current and power meter: pick the port number,\n"
    "press 打开串口, and the readings, the elapsed-time clock with Wh and Ah, and the chart run;\n"
    "tick 保存记录数据为 to append one line a second to the daily log QUMA<year><month><day>.csv\n"
    "(its tooltip names the file). It needs a display; Qt's own options (-platform, ...) apply.\n";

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

int run(int argc, char** argv) {
    QApplication application(argc, argv);
    platformStarted = true;
    // Whatever is looked up relative to the working folder is found beside the executable,
    // wherever it was started; the daily log's folder is a full path of its own.
    QDir::setCurrent(QCoreApplication::applicationDirPath());

    MonitorRuntime runtime([](int scheme) { platform::qt::setVisualStyle(scheme); });
    MeterProgram program(runtime);
    QApplication::exec();
    program.exit();
    return 0;
}

}  // namespace

int programEntry(int argc, char** argv) {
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
