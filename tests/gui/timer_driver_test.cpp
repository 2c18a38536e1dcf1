#include "platform/qt/timer_driver.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include "gui_app.h"

namespace pemvora::platform::qt {
namespace {

class TimerDriverTest : public ::testing::Test {
protected:
    void SetUp() override { testing::guiApp(); }

    // Runs the event loop until `ticks` reaches `count` or `limitMs` of real time pass.
    static bool waitForTicks(const int& ticks, int count, int limitMs = 2000) {
        QElapsedTimer clock;
        clock.start();
        while (ticks < count && clock.elapsed() < limitMs) {
            QTest::qWait(5);
        }
        return ticks >= count;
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

}  // namespace
}  // namespace pemvora::platform::qt
