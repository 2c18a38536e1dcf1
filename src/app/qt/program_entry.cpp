#include "app/qt/program_entry.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "app/qt/meter_program.h"
#include "app/qt/monitor_runtime.h"
#include "platform/qt/visual_style.h"

namespace pemvora::app::qt {
namespace {

constexpr int kFatalExitCode = -1;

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
    // The daily log and the COM<n> links live beside the executable, wherever it was started.
    QDir::setCurrent(QCoreApplication::applicationDirPath());

    MonitorRuntime runtime([](int scheme) { platform::qt::setVisualStyle(scheme); });
    MeterProgram program(runtime);
    QApplication::exec();
    program.exit();
    return 0;
}

}  // namespace

int programEntry(int argc, char** argv) {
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
