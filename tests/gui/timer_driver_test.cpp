#include "platform/qt/timer_driver.h"

#include <gtest/gtest.h>

#include <QTest>

#include "gui_app.h"

namespace pemvora::platform::qt {
namespace {

class TimerDriverTest : public ::testing::Test {
protected:
    void SetUp() override { testing::guiApp(); }

    // Runs the event loop until `ticks` reaches `count` or `limitMs` of real time pass.
    static bool waitForTicks(const int& ticks, int count, int limitMs = 2000) {
        return QTest::qWaitFor([&] { return ticks >= count; }, limitMs);
    }
};

TEST_F(TimerDriverTest, RunsOnlyWhileThePeriodIsAboveZero) {
    platform::Timer timer(0);
    int ticks = 0;
    timer.onTick = [&] { ++ticks; };
    QtTimerDriver driver(timer);
    EXPECT_FALSE(driver.isActive());
    timer.setPeriod(20);
    EXPECT_TRUE(driver.isActive());
    EXPECT_TRUE(waitForTicks(ticks, 3));
    timer.setPeriod(-5);  // stored as 0: stopped
    EXPECT_FALSE(driver.isActive());
    const int stoppedAt = ticks;
    QTest::qWait(60);
    EXPECT_EQ(ticks, stoppedAt);
}

TEST_F(TimerDriverTest, TicksFromCreationWithTheStoredPeriod) {
    platform::Timer timer(20);
    int ticks = 0;
    timer.onTick = [&] { ++ticks; };
    QtTimerDriver driver(timer);
    EXPECT_TRUE(driver.isActive());
    EXPECT_TRUE(waitForTicks(ticks, 2));
}

TEST_F(TimerDriverTest, WritingTheSamePeriodDoesNotDelayTheNextTick) {
    platform::Timer timer(1000);
    QtTimerDriver driver(timer);
    QTest::qWait(150);
    const int before = driver.remainingTime();
    timer.setPeriod(1000);
    EXPECT_LE(driver.remainingTime(), before);
    timer.setPeriod(2000);  // another period restarts the interval from now
    EXPECT_GT(driver.remainingTime(), 1000);
}

TEST_F(TimerDriverTest, TickHandlerThatRestartsItsTimerGetsAFullNewPeriod) {
    platform::Timer timer(20);
    int ticks = 0;
    timer.onTick = [&] {
        ++ticks;
        timer.setPeriod(ticks == 1 ? 1000 : 0);
    };
    QtTimerDriver driver(timer);
    ASSERT_TRUE(waitForTicks(ticks, 1));
    EXPECT_TRUE(driver.isActive());
    EXPECT_GT(driver.remainingTime(), 900);
}

// An idle timer is not woken for: after a tick that leaves it idle, or at a due time that finds
// it idle, the driver sleeps, and only a wake while it is no longer idle arms it again.
TEST_F(TimerDriverTest, SleepsThroughIdleTicksUntilWoken) {
    platform::Timer timer(20);
    bool idle = false;
    timer.idle = [&] { return idle; };
    int ticks = 0;
    timer.onTick = [&] {
        ++ticks;
        idle = ticks == 2;
    };
    QtTimerDriver driver(timer);
    ASSERT_TRUE(waitForTicks(ticks, 2));
    EXPECT_TRUE(driver.isAsleep());
    EXPECT_TRUE(driver.isActive());
    EXPECT_EQ(driver.remainingTime(), -1);
    QTest::qWait(100);
    EXPECT_EQ(ticks, 2);
    timer.wake();
    EXPECT_TRUE(driver.isAsleep()) << "still idle";

    idle = false;
    timer.wake();
    EXPECT_FALSE(driver.isAsleep());
    EXPECT_GE(driver.remainingTime(), 0);
    EXPECT_LE(driver.remainingTime(), 20);
    ASSERT_TRUE(waitForTicks(ticks, 3));

    idle = true;  // found idle at its due time
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.isAsleep(); }, 2000));
    const int asleepAt = ticks;
    QTest::qWait(60);
    EXPECT_EQ(ticks, asleepAt);
    timer.setPeriod(30);  // a new period starts the ticks again, idle or not
    EXPECT_FALSE(driver.isAsleep());
    EXPECT_GT(driver.remainingTime(), 20);
}

}  // namespace
}  // namespace pemvora::platform::qt
