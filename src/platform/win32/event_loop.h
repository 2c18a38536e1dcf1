#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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
    using TimePoint = std::chrono::steady_clock::time_point;
    // The loop's time source: the steady clock, or a test's virtual clock.
    using Clock = std::function<TimePoint()>;

    EventLoop();
    // Times its timers by `now` in place of the steady clock: a test that turns it by hand
    // and hands the loop its WM_TIMERs itself drives the timers without waiting.
    explicit EventLoop(Clock now);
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
    // stopTimer(). The ticks keep the timer's phase: the n-th is due n periods after the start,
    // so that late ticks do not pile their delays up. A tick that comes more than a period late
    // stands for every tick that fell due meanwhile (they are not made up in a burst), and the
    // next is due at the first of the phase's times after it ran, as a repeating QTimer keeps
    // them. Returns the timer's id.
    std::uintptr_t startTimer(int periodMs, std::function<void()> onTick);
    // Harmless for a timer that has stopped already.
    void stopTimer(std::uintptr_t id);

    // When the earliest running timer is due: what the loop has asked Windows to wake it for.
    // Nothing while no timer runs.
    [[nodiscard]] std::optional<TimePoint> nextDue() const;

    // The message-only window.
    [[nodiscard]] HWND window() const { return window_; }

private:
    struct Scheduled {
        std::chrono::steady_clock::duration period;
        TimePoint due;
        std::shared_ptr<std::function<void()>> onTick;
    };
    static LRESULT CALLBACK receive(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void runPosted();
    void tick(std::uintptr_t id);
    void arm(std::uintptr_t id, const Scheduled& timer);

    Clock now_;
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
