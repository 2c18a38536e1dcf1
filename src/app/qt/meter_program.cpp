#include "app/qt/meter_program.h"

#include <QEvent>
#include <utility>

#include "platform/qt/chart_widget.h"

namespace pemvora::app::qt {
namespace {

// Globals first, then the controls' timers: the runtime's form already holds the controls.
MonitorRuntime& withGlobals(MonitorRuntime& runtime) {
    runtime.monitor().createGlobals();
    runtime.startTimers();
    return runtime;
}

}  // namespace

bool MeterProgram::CloseWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close) {
        onClose_();
    }
    return QObject::eventFilter(watched, event);
}

MeterProgram::MeterProgram(MonitorRuntime& runtime)
    : runtime_(withGlobals(runtime)),
      window_(runtime.monitor().form),
      closeWatcher_([this] { runtime_.shutDown(); }) {
    Monitor& monitor = runtime_.monitor();
    window_.setChartWidget(new platform::qt::ChartWidget(monitor.form.曲线图控件1));
    window_.setPortDescriber([this](int portNumber) { return runtime_.describePort(portNumber); });
    window_.setLogPathDescriber([this] { return runtime_.dailyLogPath(); });
    monitor.initMainWindow();
    window_.show();
    window_.activateWindow();

    // Closing the window (close box, system menu, Alt+F4, Esc) stops the timers and the port at
    // once, so that nothing queued behind the close (a tick, a byte, a log line) runs.
    window_.installEventFilter(&closeWatcher_);
}

MeterProgram::~MeterProgram() {
    runtime_.shutDown();
}

void MeterProgram::exit() {
    if (exited_) {
        return;
    }
    exited_ = true;
    runtime_.shutDown();
    runtime_.monitor().releaseGlobals();
}

}  // namespace pemvora::app::qt
