#include "app/qt/meter_program.h"

#include <QEvent>
#include <utility>

#include "platform/qt/chart_widget.h"

namespace pemvora::app::qt {
bool MeterProgram::CloseWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close) {
        onClose_();
    }
    return QObject::eventFilter(watched, event);
}

MeterProgram::MeterProgram(MonitorRuntime& runtime)
    : runtime_(runtime), closeWatcher_([this] { runtime_.shutDown(); }) {
    runtime_.start([this] {
        MainForm& form = runtime_.monitor().form;
        window_.emplace(form);
        window_->setChartWidget(new platform::qt::ChartWidget(form.曲线图控件1));
        window_->setPortDescriber(
            [this](int portNumber) { return runtime_.describePort(portNumber); });
        window_->setLogPathDescriber([this] { return runtime_.dailyLogPath(); });
        window_->setLogStatus(runtime_.monitor().logStatus);
        window_->setLinkDescriber([this] { return runtime_.publishingStatus(); });
        linkSubscription_ =
            runtime_.publishingChanged.subscribe([this] { window_->refreshLampToolTip(); });
    });
    window_->show();
    window_->activateWindow();

    // Closing the window (close box, system menu, Alt+F4, Esc) stops the timers and the port at
    // once, so that nothing queued behind the close (a tick, a byte, a log line) runs.
    window_->installEventFilter(&closeWatcher_);
}

MeterProgram::~MeterProgram() {
    runtime_.shutDown();
}

void MeterProgram::exit() {
    runtime_.exit();
}

}  // namespace pemvora::app::qt
