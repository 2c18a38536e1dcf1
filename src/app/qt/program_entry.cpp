#include "app/qt/program_entry.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>

#include "app/qt/main_window.h"
#include "app/qt/monitor_runtime.h"
#include "platform/qt/chart_widget.h"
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
    Monitor& monitor = runtime.monitor();
    monitor.createGlobals();
    // The exit routine: run once after the last window is gone, and not after a fatal error.
    const auto exitRoutine = [&monitor] { monitor.releaseGlobals(); };

    // Loading the window: its controls exist (the runtime's form); 时钟2 starts ticking, but
    // no tick is delivered before the event loop runs, after the created handler.
    runtime.startTimers();
    MainWindow window(monitor.form);
    window.setChartWidget(new qt::ChartWidget(monitor.form.曲线图控件1));
    window.setPortDescriber(
        [&runtime](int portNumber) { return runtime.describePort(portNumber); });
    monitor.initMainWindow();
    window.show();
    window.activateWindow();

    // Closing the window stops the timers and the port at once, so that nothing queued behind
    // the close (a tick, a byte, a log line) runs.
    QObject::connect(&application, &QGuiApplication::lastWindowClosed, &application,
                     [&runtime] { runtime.shutDown(); });
    QApplication::exec();
    runtime.shutDown();
    exitRoutine();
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
