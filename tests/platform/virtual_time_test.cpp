#include "platform/testing/virtual_time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pemvora::testing {
namespace {

TEST(VirtualTime, TicksOncePerPeriodFromTheWrite) {
    VirtualTime time;
    platform::Timer timer{0};
    std::vector<std::int64_t> ticks;
    timer.onTick = [&] { ticks.push_back(time.nowMs()); };
    time.drive(timer);
    time.advance(250);
    timer.setPeriod(1000);
    time.advance(3000);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{1250, 2250, 3250}));
}

TEST(VirtualTime, RewritingTheSamePeriodDoesNotDelayTheNextTick) {
    VirtualTime time;
    platform::Timer timer{1000};
    std::vector<std::int64_t> ticks;
    timer.onTick = [&] { ticks.push_back(time.nowMs()); };
    time.drive(timer);
    time.advance(600);
    timer.setPeriod(1000);
    time.advance(600);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{1000}));
}

TEST(VirtualTime, AHandlerThatRestartsItsOwnTimerGetsTheNewPeriod) {
    VirtualTime time;
    platform::Timer timer{1000};
    std::vector<std::int64_t> ticks;
    timer.onTick = [&] {
        ticks.push_back(time.nowMs());
        timer.setPeriod(timer.period() == 1000 ? 300 : 0);
    };
    time.drive(timer);
    time.advance(5000);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{1000, 1300}));
}

TEST(VirtualTime, EventsRunInTimeOrderTiesInSchedulingOrder) {
    VirtualTime time;
    platform::Timer timer{1000};
    std::vector<std::string> log;
    timer.onTick = [&] { log.push_back("tick"); };
    time.post(1000, [&] { log.push_back("byte"); });  // posted before the timer is driven
    time.drive(timer);
    time.post(500, [&] { log.push_back("early"); });
    time.advance(1000);
    EXPECT_EQ(log, (std::vector<std::string>{"early", "byte", "tick"}));
}

// An idle timer sleeps: no tick while it is idle, none when it stops being idle until it is
// woken, and then ticks again on its old phase (whole seconds here).
TEST(VirtualTime, SleepsThroughAnIdleTimerUntilWokenAndKeepsItsPhase) {
    VirtualTime time;
    platform::Timer timer{1000};
    bool idle = false;
    timer.idle = [&] { return idle; };
    std::vector<std::int64_t> ticks;
    timer.onTick = [&] {
        ticks.push_back(time.nowMs());
        idle = ticks.size() == 2;  // the second tick leaves nothing to do
    };
    time.drive(timer);
    time.advance(4500);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{1000, 2000}));
    timer.wake();  // still idle: stays asleep
    idle = false;
    time.advance(1000);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{1000, 2000})) << "not woken yet";
    timer.wake();
    time.advance(1000);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{1000, 2000, 6000}));
    idle = true;  // idle at the due time: that tick is left out too
    time.advance(2000);
    timer.setPeriod(300);  // a new period starts from the write, asleep or not
    idle = false;
    time.advance(300);
    EXPECT_EQ(ticks, (std::vector<std::int64_t>{1000, 2000, 6000, 8800}));
}

// A timer woken by another timer's tick at its own due time still gets that tick, after the
// other one, as it would have had it not slept; woken by an event at its due time, it already
// had that tick (idle) and gets the next one.
TEST(VirtualTime, ATimerWokenByATickDueWithItsOwnTicksRightAfterIt) {
    VirtualTime time;
    platform::Timer first{1000};
    platform::Timer second{1000};
    bool idle = true;
    second.idle = [&] { return idle; };
    std::vector<std::string> log;
    first.onTick = [&] {
        log.push_back("first " + std::to_string(time.nowMs()));
        if (time.nowMs() == 3000) {
            idle = false;
            second.wake();
        }
    };
    second.onTick = [&] { log.push_back("second " + std::to_string(time.nowMs())); };
    time.drive(first);
    time.drive(second);
    time.advance(4000);
    idle = true;
    time.advance(1000);  // asleep again after the tick at 5000 is left out
    time.post(1000, [&] {
        idle = false;
        second.wake();
    });
    time.advance(1000);
    first.setPeriod(0);
    time.advance(1000);
    EXPECT_EQ(log, (std::vector<std::string>{"first 1000", "first 2000", "first 3000",
                                             "second 3000", "first 4000", "second 4000",
                                             "first 5000", "first 6000", "second 7000"}));
}

TEST(VirtualTime, ClockFollowsVirtualTime) {
    VirtualTime time({2024, 3, 15, 10, 59, 59});
    time.advance(1500);
    EXPECT_EQ(time.clock().now(), (platform::LocalTime{2024, 3, 15, 11, 0, 0}));
    EXPECT_EQ(time.nowMs(), 1500);
}

}  // namespace
}  // namespace pemvora::testing
