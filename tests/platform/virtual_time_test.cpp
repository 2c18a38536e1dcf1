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

TEST(VirtualTime, ClockFollowsVirtualTime) {
    VirtualTime time({2024, 3, 15, 10, 59, 59});
    time.advance(1500);
    EXPECT_EQ(time.clock().now(), (platform::LocalTime{2024, 3, 15, 11, 0, 0}));
    EXPECT_EQ(time.nowMs(), 1500);
}

}  // namespace
}  // namespace pemvora::testing
