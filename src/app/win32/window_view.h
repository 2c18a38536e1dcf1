#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/monitor_binding.h"
#include "app/monitor_run.h"
#include "app/win32/main_window.h"

namespace pemvora::app::win32 {

// The Win32 monitor window as the view of a run: its controls over the run's form, built while
// the run starts (before the window-created handler), then put on screen. Closing the window
// shuts the run down at once. The view must go before its run.
class WindowView final : public MonitorView {
public:
    void load(MonitorRun& run) override;
    // The XP-like look is the system's own visual style here (common controls 6): nothing to do.
    void setVisualStyle(int /*scheme*/) override {}
    void show() override;
    // The taskbar entry flashes until the window comes to the foreground.
    void alarmRaised(const AlarmNotice& notice) override;

    MainWindow& window() { return *window_; }
    // Runs when the window is about to close, before the run shuts down.
    // Runs after each ask for attention, with "attention", the notice's summary and its body,
    // tab-separated.
    void setAttentionTrace(std::function<void(const std::string&)> trace) {
        attentionTrace_ = std::move(trace);
    }
    void setBeforeClose(std::function<void()> beforeClose) {
        beforeClose_ = std::move(beforeClose);
    }

private:
    MonitorRun* run_ = nullptr;
    std::optional<MainWindow> window_;
    std::function<void()> beforeClose_;
    std::function<void(const std::string&)> attentionTrace_;
};

}  // namespace pemvora::app::win32
