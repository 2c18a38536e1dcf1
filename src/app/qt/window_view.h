#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <utility>

#include "app/monitor_binding.h"
#include "app/monitor_run.h"
#include "app/qt/main_window.h"
#include "app/qt/qt_binding.h"
#include "platform/notifier.h"

namespace pemvora::app::qt {

// The monitor window as the view of a run: its widgets over the run's form and the chart,
// built while the run starts (before the window-created handler), then put on screen. Closing
// the window shuts the run down at once. The binding must outlive the view, and the view must
// go before its run.
class WindowView final : public MonitorView {
public:
    explicit WindowView(const QtBinding& binding);

    void load(MonitorRun& run) override;
    void setVisualStyle(int scheme) override;
    void show() override;
    // The window's taskbar entry asks for attention until the window is activated, and the
    // desktop shows the notice (the freedesktop notification service on the session bus).
    void alarmRaised(const AlarmNotice& notice) override;

    MainWindow& window() { return *window_; }

private:
    // Runs `onClose` when the window it watches is about to close.
    class CloseWatcher : public QObject {
    public:
        explicit CloseWatcher(std::function<void()> onClose) : onClose_(std::move(onClose)) {}
        bool eventFilter(QObject* watched, QEvent* event) override;

    private:
        std::function<void()> onClose_;
    };

    const QtBinding& binding_;
    MonitorRun* run_ = nullptr;
    std::optional<MainWindow> window_;  // built during the run's start-up
    CloseWatcher closeWatcher_;
    platform::Notifier::Subscription linkSubscription_;
};

}  // namespace pemvora::app::qt
