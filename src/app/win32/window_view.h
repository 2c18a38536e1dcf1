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
    // The taskbar entry flashes until the window comes to the foreground, and the notice shows
    // as a balloon of the program's icon in the notification area, put there at the first
    // raise and taken away with the window; the system's warning sound plays (a beep without it).
    void alarmRaised(const AlarmNotice& notice) override;

    MainWindow& window() { return *window_; }
    // Runs after each ask for attention, with "attention", the notice's summary and its body,
    // tab-separated; then with "balloon" and whether the notification area took the notice
    // ("shown" or "refused"); then with "sound" and "exclamation", and "beep" after it when the
    // system's sound did not play and a beep stood for it.
    void setAttentionTrace(std::function<void(const std::string&)> trace) {
        attentionTrace_ = std::move(trace);
    }
    // Runs when the window is about to close, before the run shuts down.
    void setBeforeClose(std::function<void()> beforeClose) {
        beforeClose_ = std::move(beforeClose);
    }

    WindowView() = default;
    ~WindowView() override;
    WindowView(const WindowView&) = delete;
    WindowView& operator=(const WindowView&) = delete;

private:
    // Shows `notice` as a balloon of the notification-area icon; false when refused.
    bool showBalloon(const AlarmNotice& notice);
    // Takes the notification-area icon away, while the window still stands.
    void removeIcon();

    MonitorRun* run_ = nullptr;
    bool iconAdded_ = false;
    std::optional<MainWindow> window_;
    std::function<void()> beforeClose_;
    std::function<void(const std::string&)> attentionTrace_;
};

}  // namespace pemvora::app::win32
