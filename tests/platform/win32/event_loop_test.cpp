#include "platform/win32/event_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/timer.h"

namespace pemvora::platform::win32 {
namespace {

TEST(EventLoop, RunsWhatOtherThreadsPostInTheirOrderOnItsOwnThread) {
    EventLoop loop;
    std::vector<int> seen;
    std::vector<std::thread::id> threads;
    constexpr int kTasks = 2000;
    std::thread poster([&loop, &seen, &threads] {
        for (int i = 0; i < kTasks; ++i) {
            loop.post([&loop, &seen, &threads, i] {
                seen.push_back(i);
                threads.push_back(std::this_thread::get_id());
                if (i == kTasks - 1) {
                    loop.quit();
                }
            });
        }
    });
    loop.run();
    poster.join();
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kTasks));
    for (int i = 0; i < kTasks; ++i) {
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
    }
    EXPECT_EQ(threads, std::vector<std::thread::id>(threads.size(), std::this_thread::get_id()));
}

TEST(EventLoop, AQuitBeforeTheRunEndsItAtOnce) {
    EventLoop loop;
    bool ran = false;
    loop.post([&ran] { ran = true; });
    loop.quit();
    loop.run();
    EXPECT_TRUE(ran) << "what was posted before the quit still runs";
}

// Timers that a stalled loop finds due together tick earliest due first, whichever of their
// WM_TIMERs woke it, and whatever order they were started in. The loop is stalled on purpose
// (the thread sleeps past both due times before it runs), so that both are due at its first
// wake as on a busy machine; how later ticks interleave depends on how late each wake comes.
TEST(EventLoop, TimersDueTogetherTickEarliestDueFirst) {
    const struct {
        const char* name;
        int periodA;
        int periodB;
        bool aStartedFirst;
        const char* firstTwo;
    } cases[] = {
        {"one period, started a then b", 20, 20, true, "ab"},
        {"one period, started b then a", 20, 20, false, "ba"},
        {"b started first but due later", 20, 40, false, "ab"},
    };
    for (const auto& c : cases) {
        EventLoop loop;
        std::string order;
        const auto note = [&](char name) {
            order += name;
            if (order.size() == 2) {
                loop.quit();
            }
        };
        std::uintptr_t a = 0;
        std::uintptr_t b = 0;
        if (c.aStartedFirst) {
            a = loop.startTimer(c.periodA, [&] { note('a'); });
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            b = loop.startTimer(c.periodB, [&] { note('b'); });
        } else {
            b = loop.startTimer(c.periodB, [&] { note('b'); });
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            a = loop.startTimer(c.periodA, [&] { note('a'); });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        loop.run();
        loop.stopTimer(a);
        loop.stopTimer(b);
        EXPECT_EQ(order.substr(0, 2), c.firstTwo) << c.name << ": " << order;
    }
}

// One timer on a virtual clock, woken as Windows would wake it: each WM_TIMER comes a while
// after the time the loop asked for (late by the system's timer resolution or a busy machine),
// some handlers take time of their own, and one wake may come after a stall. When each tick ran
// is read off the same clock. The ticks keep the timer's phase, the n-th due n periods after the
// start: a late wake or a slow handler delays that tick alone, and a tick that comes more than a
// period late stands for the ones missed meanwhile, the next coming at the phase's next time.
TEST(EventLoop, TicksKeepTheirPhaseThroughLateWakesAndStalls) {
    using std::chrono::milliseconds;
    const struct {
        const char* name;
        int wakeLateMs;       // every wake comes this long after the time asked for
        int handlerMs;        // every handler takes this long
        int stalledWake;      // the wake of this tick (counted from 0) comes late by
        int stallMs;          // this long instead
        std::vector<int> at;  // when the ticks run, in ms after the start
    } cases[] = {
        {"on time", 0, 0, -1, 0, {1000, 2000, 3000, 4000, 5000}},
        // Late by 15 ms every time, the handler 30 ms on top: none of it adds up.
        {"late wakes and slow handlers", 15, 30, -1, 0, {1015, 2015, 3015, 4015, 5015}},
        // 3.5 periods late: one tick for the four due at 3000 to 6000, then on the phase again.
        {"a stall of 3.5 periods", 0, 0, 2, 3500, {1000, 2000, 6500, 7000, 8000}},
        {"a stall of exactly one period", 5, 0, 1, 1000, {1005, 3000, 4005, 5005}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventLoop::TimePoint now{};
        const EventLoop::TimePoint start = now;
        EventLoop loop([&now] { return now; });
        std::vector<int> ran;
        const std::uintptr_t id = loop.startTimer(1000, [&] {
            ran.push_back(
                static_cast<int>(std::chrono::duration_cast<milliseconds>(now - start).count()));
            now += milliseconds(c.handlerMs);
        });
        for (int wake = 0; ran.size() < c.at.size() && wake < 20; ++wake) {
            const std::optional<EventLoop::TimePoint> due = loop.nextDue();
            ASSERT_TRUE(due.has_value());
            const int late = wake == c.stalledWake ? c.stallMs : c.wakeLateMs;
            now = std::max(now, *due + milliseconds(late));
            ::SendMessageW(loop.window(), WM_TIMER, id, 0);
        }
        loop.stopTimer(id);
        EXPECT_EQ(ran, c.at);
        EXPECT_FALSE(loop.nextDue().has_value()) << "stopped";
    }
}

// A handler that runs for 2.5 periods holds the loop up as a stall does: the tick that fell due
// meanwhile runs as soon as the handler returns, for both it missed, and the next keeps the phase.
TEST(EventLoop, AHandlerLongerThanAPeriodIsAStall) {
    using std::chrono::milliseconds;
    EventLoop::TimePoint now{};
    const EventLoop::TimePoint start = now;
    EventLoop loop([&now] { return now; });
    std::vector<int> ran;
    const std::uintptr_t id = loop.startTimer(1000, [&] {
        ran.push_back(
            static_cast<int>(std::chrono::duration_cast<milliseconds>(now - start).count()));
        if (ran.size() == 2) {
            now += milliseconds(2500);
        }
    });
    while (ran.size() < 5) {
        now = std::max(now, *loop.nextDue());
        ::SendMessageW(loop.window(), WM_TIMER, id, 0);
    }
    loop.stopTimer(id);
    EXPECT_EQ(ran, (std::vector<int>{1000, 2000, 4500, 5000, 6000}));
}

TEST(Win32TimerDriver, FollowsTheTimersPeriod) {
    EventLoop loop;
    Timer timer(0);
    int ticks = 0;
    timer.onTick = [&] {
        if (++ticks == 3) {
            timer.setPeriod(0);  // stopped from within its own tick
            loop.post([&loop] { loop.quit(); });
        }
    };
    {
        const Win32TimerDriver driver(loop, timer);
        timer.setPeriod(15);
        loop.run();
    }
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(timer.period(), 0);
}

}  // namespace
}  // namespace pemvora::platform::win32
