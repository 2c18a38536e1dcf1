#include "recording/log_resume.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "history/housekeeping.h"
#include "history/stopwatch.h"
#include "platform/clock.h"
#include "platform/gbk.h"

namespace pemvora::recording {
namespace {

// A day's log being written, second by second, in GBK as the monitor writes it: a cell under a
// 0.5 A load at 3.3 V while the clock runs.
class DayLog {
public:
    DayLog() : bytes_(platform::utf8ToGbk(history::kLogHeader) + "\r\n") {}

    // `count` lines from hh:mm:ss on, the clock running (the totals grow as the clock's tick
    // makes them) or not.
    DayLog& seconds(int hour, int minute, int second, std::int64_t count, bool running = true) {
        std::int64_t at = std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second;
        for (std::int64_t i = 0; i < count; ++i, ++at) {
            if (running) {
                wattSeconds_ += 3.3 * 0.5;
                ampSeconds_ += 0.5;
            }
            line(at);
        }
        return *this;
    }
    // The clock at zero, as after a start.
    DayLog& restart() {
        wattSeconds_ = 0;
        ampSeconds_ = 0;
        return *this;
    }
    DayLog& raw(const std::string& bytes) {
        bytes_ += bytes;
        return *this;
    }
    [[nodiscard]] const std::string& bytes() const { return bytes_; }
    [[nodiscard]] std::string wattHours() const { return history::totalText(wattSeconds_ / 3600); }
    [[nodiscard]] std::string ampHours() const { return history::totalText(ampSeconds_ / 3600); }

private:
    void line(std::int64_t secondOfDay) {
        const platform::LocalTime at{2024,
                                     3,
                                     15,
                                     static_cast<int>(secondOfDay / 3600),
                                     static_cast<int>(secondOfDay / 60 % 60),
                                     static_cast<int>(secondOfDay % 60)};
        bytes_ += platform::utf8ToGbk(platform::timeOfDayText(at) + ",3.300,V,0.500,A,1.650,W," +
                                      "6.600,R," + wattHours() + ",Wh," + ampHours() + ",Ah") +
                  "\r\n";
    }

    std::string bytes_;
    double wattSeconds_ = 0;
    double ampSeconds_ = 0;
};

constexpr Date kToday{2024, 3, 15};

// The logs of the days, by date.
class Days {
public:
    Days& put(const Date& date, std::string bytes) {
        logs_[isoDate(date)] = std::move(bytes);
        return *this;
    }
    [[nodiscard]] TodaysLog read(const Date& today = kToday) const {
        return readTodaysLog(today, [this](const Date& date) -> std::optional<std::string> {
            const auto found = logs_.find(isoDate(date));
            return found == logs_.end() ? std::nullopt : std::optional(found->second);
        });
    }

private:
    std::map<std::string, std::string> logs_;
};

TEST(LogResume, TheRunThatEndsTodaysLogGivesTheClockAndTheTotals) {
    DayLog started;
    started.seconds(9, 0, 0, 5, false).seconds(9, 0, 5, 3605);
    DayLog cutShort = started;
    cutShort.raw(platform::utf8ToGbk("10时0分10秒,3.300,V,0.5"));
    DayLog zeroed = started;  // a power cut can leave the end of a file as zeros
    zeroed.raw(std::string(200, '\0'));
    DayLog stopped = started;  // logging on after the test ended
    stopped.seconds(10, 0, 10, 600, false);
    DayLog restarted = started;  // started again at 0 without --resume, a minute of it
    restarted.restart().seconds(11, 0, 0, 60);
    DayLog resting;  // recording, the clock never started
    resting.seconds(9, 0, 0, 50, false);

    const struct {
        const char* name;
        const DayLog& log;
        std::int64_t seconds;
        std::string wattHours;
        std::string ampHours;
    } cases[] = {
        {"started in the log", started, 3605, "1.6523", "0.5007"},
        {"the last line cut short", cutShort, 3605, "1.6523", "0.5007"},
        {"zeros after the last line", zeroed, 3605, "1.6523", "0.5007"},
        {"the clock stopped, the log went on", stopped, 3605, "1.6523", "0.5007"},
        {"a new run from 0", restarted, 60, "0.0275", "0.0083"},
    };
    for (const auto& c : cases) {
        const TodaysLog log = Days().put(kToday, c.log.bytes()).read();
        EXPECT_EQ(log.name, "QUMA2024315.csv") << c.name;
        ASSERT_TRUE(log.point) << c.name;
        EXPECT_EQ(log.point->seconds, c.seconds) << c.name;
        EXPECT_EQ(log.point->wattHours, c.wattHours) << c.name;
        EXPECT_EQ(log.point->ampHours, c.ampHours) << c.name;
    }
    EXPECT_EQ(started.wattHours(), "1.6523") << "the fixture's own totals";

    const TodaysLog none = Days().put(kToday, resting.bytes()).read();
    EXPECT_TRUE(none.exists);
    EXPECT_FALSE(none.point) << "no totals to carry on";
    const TodaysLog missing = Days().read();
    EXPECT_FALSE(missing.exists);
    EXPECT_FALSE(missing.point);
}

// A discharge in its third day: the run reaches back through the logs of the two days before,
// to the line where the clock started.
TEST(LogResume, ARunThatBeganOnAnEarlierDayIsReadBackThroughItsLogs) {
    // The monitor ran on through the days, each day's log carrying the totals on.
    DayLog whole;
    whole.seconds(20, 55, 55, 5, false).seconds(21, 0, 0, std::int64_t{3} * 3600);
    const std::size_t firstEnd = whole.bytes().size();
    whole.seconds(0, 0, 0, 86'400);
    const std::size_t secondEnd = whole.bytes().size();
    whole.seconds(0, 0, 0, 6 * 3600 + 4 * 60 + 5);
    const std::string header = platform::utf8ToGbk(history::kLogHeader) + "\r\n";
    const std::string first = whole.bytes().substr(0, firstEnd);
    const std::string second = header + whole.bytes().substr(firstEnd, secondEnd - firstEnd);
    const std::string third = header + whole.bytes().substr(secondEnd);
    Days days;
    days.put({2024, 3, 13}, first).put({2024, 3, 14}, second).put(kToday, third);

    const TodaysLog today = days.read();
    ASSERT_TRUE(today.point);
    EXPECT_EQ(today.point->seconds, 3 * 3600 + 86'400 + 6 * 3600 + 4 * 60 + 5);
    EXPECT_EQ(clockText(today.point->seconds), "1 d 09:04:05");
    EXPECT_EQ(today.point->wattHours, whole.wattHours());
    EXPECT_EQ(today.point->ampHours, whole.ampHours());

    // Without the first day's log the run is read back as far as the logs go.
    Days gap;
    gap.put({2024, 3, 14}, second).put(kToday, third);
    EXPECT_EQ(gap.read().point->seconds, 86'400 + 6 * 3600 + 4 * 60 + 5);
}

// 5 November's log is 15 January's too, its January lines first: only its November lines go
// on from the day before.
TEST(LogResume, OnlyTodaysLinesOfASharedNameCount) {
    DayLog november;
    november.seconds(23, 0, 0, 1, false).seconds(23, 0, 1, 100);
    const std::size_t fourthEnd = november.bytes().size();
    november.seconds(0, 0, 0, 30);
    DayLog january;
    january.seconds(8, 0, 0, 1, false).seconds(8, 0, 1, 50);
    Days days;
    days.put({2024, 11, 4}, november.bytes().substr(0, fourthEnd))
        .put({2024, 11, 5}, january.bytes() + november.bytes().substr(fourthEnd));
    const TodaysLog today = days.read({2024, 11, 5});
    EXPECT_EQ(today.name, "QUMA2024115.csv");
    ASSERT_TRUE(today.point);
    EXPECT_EQ(today.point->seconds, 130);
    EXPECT_EQ(today.point->wattHours, november.wattHours());
}

TEST(LogResume, TheNoticeSaysWhatTodaysLogOffers) {
    TodaysLog log{
        .name = "QUMA2024315.csv",
        .exists = true,
        .point = ResumePoint{
            .seconds = 2 * 86'400 + 3 * 3600 + 4 * 60 + 5, .wattHours = "12.3", .ampHours = "1.2"}};
    EXPECT_EQ(resumeNotice(log, false),
              "today's log QUMA2024315.csv ends with a clock at 2 d 03:04:05, 12.3 Wh, 1.2 Ah; "
              "--resume carries them on");
    EXPECT_EQ(resumeNotice(log, true),
              "carrying on today's log QUMA2024315.csv: the clock from 2 d 03:04:05, 12.3 Wh, "
              "1.2 Ah");
    log.point.reset();
    EXPECT_EQ(resumeNotice(log, false), "");
    EXPECT_EQ(resumeNotice(log, true),
              "--resume: today's log QUMA2024315.csv has no totals to carry on; starting from 0");
    log.exists = false;
    EXPECT_EQ(resumeNotice(log, true),
              "--resume: no daily log QUMA2024315.csv today; starting from 0");
    EXPECT_EQ(clockText(9), "00:00:09");
}

}  // namespace
}  // namespace pemvora::recording
