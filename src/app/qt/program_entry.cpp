#include "app/qt/program_entry.h"

#include <QApplication>
#include <QDir>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "app/qt/meter_program.h"
#include "app/qt/monitor_runtime.h"
#include "platform/qt/visual_style.h"

namespace pemvora::app {
namespace {

constexpr int kFatalExitCode = -1;

// A fatal error of the platform (no display to connect to, say) ends the process with -1
// after Qt's own report, instead of the abort Qt would end it with.
void reportMessage(QtMsgType type, const QMessageLogContext& /*context*/, const QString& text) {
    std::fprintf(stderr, "pemvora-meter: %s\n", text.toLocal8Bit().constData());
    if (type == QtFatalMsg) {
        std::fflush(stderr);
        std::_Exit(kFatalExitCode & 0xFF);
    }
}

int run(int argc, char** argv) {
    QApplication application(argc, argv);
    // The daily log and the COM<n> links live beside the executable, wherever it was started.
    QDir::setCurrent(QCoreApplication::applicationDirPath());

    MonitorRuntime runtime([](int scheme) { qt::setVisualStyle(scheme); });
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

}  // namespace pemvora::app
