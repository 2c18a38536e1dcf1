#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/notifier.h"
#include "platform/timer.h"

namespace pemvora::platform::win32 {

// The one thread of a Windows program that runs every handler: a message loop around a
// message-only window, which also receives the window messages of modal loops (a window being
// dragged), so that ticks and bytes go on arriving then. Timers are that window's SetTimer
// timers; other threads hand work in through post(). Build, run and destroy it on one thread.
class EventLoop {
public:
    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Runs `task` on the loop's thread after what is queued already, in the order of the
    // calls. May be called from any thread, also while the loop does not run yet.
    void post(std::function<void()> task);

    // Handles messages until quit(); returns at once when quit() came first.
    void run();
    // Ends run() after the message being handled. May be called from any thread.
    void quit();

    // Calls `onTick` every `periodMs` milliseconds (at least 10) from the loop's thread until
    // stopTimer(); each tick is due one period after the previous one was due, so that late
    // ticks do not pile their delays up. Returns the timer's id.
    std::uintptr_t startTimer(int periodMs, std::function<void()> onTick);
    // Harmless for a timer that has stopped already.
    void stopTimer(std::uintptr_t id);

    // The message-only window.
    [[nodiscard]] HWND window() const { return window_; }

private:
    struct Scheduled {
        std::chrono::steady_clock::duration period;
        std::chrono::steady_clock::time_point due;
        std::shared_ptr<std::function<void()>> onTick;
    };
    static LRESULT CALLBACK receive(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void runPosted();
    void tick(std::uintptr_t id);
    void arm(std::uintptr_t id, const Scheduled& timer);

    HWND window_ = nullptr;
    std::mutex mutex_;
    std::vector<std::function<void()>> posted_;  // under mutex_
    bool wakeQueued_ = false;                    // under mutex_
    std::map<std::uintptr_t, Scheduled> timers_;
    std::uintptr_t nextTimer_ = 1;
    bool quitting_ = false;
};

// Keeps one Timer ticking by its period on the event loop while it lives.
class Win32TimerDriver final : public TimerDriver {
public:
    Win32TimerDriver(EventLoop& loop, Timer& timer);
    ~Win32TimerDriver() override;

private:
    void follow();

    EventLoop& loop_;
    Timer& timer_;
    std::uintptr_t id_ = 0;
    Notifier::Subscription subscription_;
};

}  // namespace pemvora::platform::win32
