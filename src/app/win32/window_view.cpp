#include "app/win32/window_view.h"

namespace pemvora::app::win32 {

void WindowView::load(MonitorRun& run) {
    run_ = &run;
    window_.emplace(run.monitor().form);
    window_->setLogPathDescriber([this] { return run_->dailyLogPath(); });
    window_->setLogStatus(run.monitor().logStatus);
    // Asked each time the lamp's tip shows: no refresh is needed when the link or the alarms
    // change.
    window_->setLinkDescriber([this] { return run_->publishingStatus(); });
    window_->setAlarms(run.monitor().alarms());
    // Closing (close box, system menu, Alt+F4, Esc) stops the timers and the port at once, so
    // that nothing queued behind the close (a tick, a byte, a log line) runs.
    window_->setOnClose([this] {
        if (beforeClose_) {
            beforeClose_();
        }
        run_->shutDown();
    });
}

void WindowView::show() {
    ::ShowWindow(window_->handle(), SW_SHOWNORMAL);
    ::UpdateWindow(window_->handle());
    ::SetForegroundWindow(window_->handle());
}

void WindowView::alarmRaised(const AlarmNotice& notice) {
    FLASHWINFO flash{};
    flash.cbSize = sizeof flash;
    flash.hwnd = window_->handle();
    flash.dwFlags = FLASHW_TRAY | FLASHW_TIMERNOFG;
    ::FlashWindowEx(&flash);
    if (attentionTrace_) {
        attentionTrace_("attention\t" + notice.summary + "\t" + notice.body);
    }
}

}  // namespace pemvora::app::win32
