#pragma once

#include <windows.h>

#include <set>

#include "platform/notifier.h"
#include "platform/timer.h"

namespace pemvora::app::win32 {

// The window that receives the program's WM_TIMER messages: a message-only window, so that the
// timers run whether or not the main window exists. Drivers register here while they live.
class TimerWindow {
public:
    TimerWindow();
    ~TimerWindow();
    TimerWindow(const TimerWindow&) = delete;
    TimerWindow& operator=(const TimerWindow&) = delete;

    [[nodiscard]] HWND handle() const { return window_; }

private:
    friend class Win32TimerDriver;
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
    // The drivers alive now: a WM_TIMER already queued when its driver went is dropped.
    std::set<const class Win32TimerDriver*> drivers_;
};

// Ticks a Timer by its period with SetTimer on the timer window; each restart of the Timer
// sets the Windows timer afresh, so the next tick comes one full period after the write.
class Win32TimerDriver final : public platform::TimerDriver {
public:
    Win32TimerDriver(TimerWindow& window, platform::Timer& timer);
    ~Win32TimerDriver() override;

private:
    friend class TimerWindow;
    void restart();
    [[nodiscard]] UINT_PTR id() const { return reinterpret_cast<UINT_PTR>(this); }

    TimerWindow& window_;
    platform::Timer& timer_;
    platform::Notifier::Subscription restarted_;
};

}  // namespace pemvora::app::win32
