#include "app/qt/window_view.h"

#include <QApplication>
#include <QEvent>

#include "platform/qt/chart_widget.h"
#include "platform/qt/visual_style.h"

namespace pemvora::app::qt {

bool WindowView::CloseWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Close) {
        onClose_();
    }
    return QObject::eventFilter(watched, event);
}

WindowView::WindowView(const QtBinding& binding)
    : binding_(binding), closeWatcher_([this] {
          if (run_ != nullptr) {
              run_->shutDown();
          }
      }) {}

void WindowView::load(MonitorRun& run) {
    run_ = &run;
    MainForm& form = run.monitor().form;
    window_.emplace(form);
    window_->setChartWidget(new platform::qt::ChartWidget(form.曲线图控件1));
    window_->setPortDescriber([this](int portNumber) { return binding_.describePort(portNumber); });
    window_->setLogPathDescriber([this] { return run_->dailyLogPath(); });
    window_->setLogStatus(run.monitor().logStatus);
    window_->setLinkDescriber([this] { return run_->publishingStatus(); });
    window_->setAlarms(run.monitor().alarms());
    linkSubscription_ = run.publishingChanged.subscribe([this] { window_->refreshLampToolTip(); });
}

void WindowView::setVisualStyle(int scheme) {
    platform::qt::setVisualStyle(scheme);
}

void WindowView::show() {
    window_->show();
    window_->activateWindow();
    // Closing the window (close box, system menu, Alt+F4, Esc) stops the timers and the port at
    // once, so that nothing queued behind the close (a tick, a byte, a log line) runs.
    window_->installEventFilter(&closeWatcher_);
}

void WindowView::alarmRaised(const AlarmNotice& /*notice*/) {
    QApplication::alert(&*window_);
}

}  // namespace pemvora::app::qt
