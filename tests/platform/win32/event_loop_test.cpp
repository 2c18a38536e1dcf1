#include "platform/win32/event_loop.h"

#include <gtest/gtest.h>

#include <chrono>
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
