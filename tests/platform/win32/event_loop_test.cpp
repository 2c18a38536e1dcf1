#include "platform/win32/event_loop.h"

#include <gtest/gtest.h>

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

// Timers of one period tick in the order they were started, every period, however the
// machine's load delays them; a timer stopped or restarted inside a tick follows at once.
TEST(EventLoop, TimersTickInTheOrderTheyAreDue) {
    EventLoop loop;
    std::string order;
    std::uintptr_t second = 0;
    const std::uintptr_t first = loop.startTimer(20, [&] {
        order += 'a';
        if (order.size() >= 12) {
            loop.quit();
        }
    });
    second = loop.startTimer(20, [&] { order += 'b'; });
    loop.run();
    loop.stopTimer(first);
    loop.stopTimer(second);
    ASSERT_GE(order.size(), 11U);
    for (std::size_t i = 0; i + 1 < order.size(); i += 2) {
        EXPECT_EQ(order.substr(i, 2), "ab") << order;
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
