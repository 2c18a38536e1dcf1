#include "app/qt/window_view.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QEvent>
#include <QStringList>
#include <QVariantMap>

#include "platform/qt/chart_widget.h"
#include "platform/qt/qt_conversions.h"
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

namespace {

// Shows `notice` through the desktop's notification service (org.freedesktop.Notifications on
// the session bus), as the program named by its desktop entry, with its sound as the standard
// "sound-name" hint: the service plays it from the desktop's sound theme. Sent without waiting for
// the answer: a desktop without the service, or without a session bus, holds up nothing.
void notifyDesktop(const AlarmNotice& notice) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.Notifications",
                                                       "/org/freedesktop/Notifications",
                                                       "org.freedesktop.Notifications", "Notify");
    constexpr int kServerTimeout = -1;  // as long as the desktop keeps its notices
    call << QString("pemvora-meter") << 0U << QString("pemvora-meter")
         << platform::qt::toQString(notice.summary) << platform::qt::toQString(notice.body)
         << QStringList()
         << QVariantMap{{"desktop-entry", QString("pemvora-meter")},
                        {"sound-name", platform::qt::toQString(notice.sound)}}
         << kServerTimeout;
    bus.send(call);
}

}  // namespace

void WindowView::alarmRaised(const AlarmNotice& notice) {
    QApplication::alert(&*window_);
    notifyDesktop(notice);
}

}  // namespace pemvora::app::qt
