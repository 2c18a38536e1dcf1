#pragma once

#include <QObject>
#include <functional>
#include <utility>

#include "app/qt/main_window.h"
#include "app/qt/monitor_runtime.h"

namespace pemvora::app::qt {

// The monitor window loaded over a running monitor: the globals created, 时钟2 ticking, every
// control's widget and the chart, the window-created handler run, then the window on screen.
// No tick, click or byte can be handled before the created handler: the loading delivers no
// event, and the event loop runs only after it. The runtime must outlive the program.
class MeterProgram {
public:
    explicit MeterProgram(MonitorRuntime& runtime);
    ~MeterProgram();
    MeterProgram(const MeterProgram&) = delete;
    MeterProgram& operator=(const MeterProgram&) = delete;

    MainWindow& window() { return window_; }

    // The exit routine, once the last window is gone: the timers and the port stop, and the
    // global arrays are released. Not run after a fatal error.
    void exit();

private:
    // Runs `onClose` when the window it watches is about to close.
    class CloseWatcher : public QObject {
    public:
        explicit CloseWatcher(std::function<void()> onClose) : onClose_(std::move(onClose)) {}
        bool eventFilter(QObject* watched, QEvent* event) override;

    private:
        std::function<void()> onClose_;
    };

    MonitorRuntime& runtime_;
    MainWindow window_;
    CloseWatcher closeWatcher_;
    bool exited_ = false;
};

}  // namespace pemvora::app::qt
