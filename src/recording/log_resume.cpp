#include "recording/log_resume.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "history/housekeeping.h"
#include "platform/clock.h"
#include "platform/number_text.h"
#include "recording/log_name.h"
#include "recording/log_reader.h"

namespace pemvora::recording {
namespace {

// A day's log is looked at no further back than the clock can count.
constexpr int kMostDaysBack = 100;

// The run that ends a stream of data lines, line by line.
class RunTally {
public:
    void line(const LogLine& line) {
        const double wattHours = line.values[kEnergy];
        const double ampHours = line.values[kCharge];
        if (!std::isfinite(wattHours) || !std::isfinite(ampHours)) {
            return;  // the totals are never "-OVLD-": not a line of the clock's
        }
        const std::string_view whText = line.texts[kEnergy];
        const std::string_view ahText = line.texts[kCharge];
        if (wattHours == 0.0 && ampHours == 0.0) {
            startOver(0);
        } else if (any_ && (wattHours < wattHours_ || ampHours < ampHours_)) {
            startOver(1);
        } else {
            ++seconds_;
            if (!any_ || whText != whText_ || ahText != ahText_) {
                longestStill_ = std::max(longestStill_, seconds_ - secondsAtChange_ - 1);
                secondsAtChange_ = seconds_;
            }
        }
        any_ = true;
        wattHours_ = wattHours;
        ampHours_ = ampHours;
        whText_ = whText;
        ahText_ = ahText;
    }

    // A line with zero totals, or a fall of them, was seen: the run began in this stream.
    [[nodiscard]] bool began() const { return began_; }
    [[nodiscard]] bool any() const { return any_; }

    [[nodiscard]] std::optional<ResumePoint> point() const {
        if (!any_ || (wattHours_ == 0.0 && ampHours_ == 0.0)) {
            return std::nullopt;
        }
        // Totals that grow by less than their last decimal a second stand still for a few
        // lines between changes; standing still longer than ever before is a stopped clock.
        const std::int64_t still = seconds_ - secondsAtChange_;
        const std::int64_t seconds = still <= longestStill_ ? seconds_ : secondsAtChange_;
        return ResumePoint{
            .seconds = std::min(seconds, kLongestClock), .wattHours = whText_, .ampHours = ahText_};
    }

private:
    void startOver(std::int64_t seconds) {
        began_ = true;
        seconds_ = seconds;
        secondsAtChange_ = seconds;
        longestStill_ = 0;
    }

    bool any_ = false;
    bool began_ = false;
    std::int64_t seconds_ = 0;
    std::int64_t secondsAtChange_ = 0;
    // The most lines in a row on which the totals stood still before they changed again.
    std::int64_t longestStill_ = 0;
    double wattHours_ = 0.0;
    double ampHours_ = 0.0;
    std::string whText_;
    std::string ahText_;
};

std::string logNameOf(const Date& date) {
    return history::dailyLogName(platform::LocalTime{date.year, date.month, date.day});
}

// The lines of `day` in its log's bytes. 15 January's log is also 5 November's, its January
// lines first: the lines after the time of day steps back are November's. A file of such a pair
// without a step back holds the lines of one of its dates, taken for those of `day`.
void feed(RunTally& tally, const std::string& bytes, const Date& day) {
    std::vector<Date> dates = datesOfLogName(logNameOf(day));
    const bool secondOfPair = dates.size() == 2 && dates[1] == day;
    if (dates.empty()) {
        dates.push_back(day);
    }
    RunTally all = tally;
    RunTally days = tally;
    LogParser parser(
        std::move(dates),
        [&all, &days, &day](const Record& record) {
            all.line(record.line);
            if (record.date == day) {
                days.line(record.line);
            }
        },
        [](std::int64_t, LineFault, std::string_view) {});
    parser.feed(bytes);
    parser.finish();
    tally = secondOfPair && parser.secondDateFrom() == 0 ? all : days;
}

Date dayBefore(const Date& date, int days) {
    return dateOfDay(daysSinceEpoch(date) - days);
}

}  // namespace

TodaysLog readTodaysLog(const Date& today,
                        const std::function<std::optional<std::string>(const Date&)>& logOfDay) {
    TodaysLog log;
    log.name = logNameOf(today);
    const std::optional<std::string> bytes = logOfDay(today);
    log.exists = bytes.has_value();
    if (!bytes) {
        return log;
    }
    RunTally todays;
    feed(todays, *bytes, today);
    if (!todays.point()) {
        return log;
    }
    // A run that reaches back to the first line of a day's log may have begun a day before.
    int daysBack = 0;
    if (!todays.began()) {
        while (daysBack < kMostDaysBack) {
            const Date day = dayBefore(today, daysBack + 1);
            const std::optional<std::string> earlier = logOfDay(day);
            if (!earlier) {
                break;
            }
            ++daysBack;
            RunTally alone;
            feed(alone, *earlier, day);
            if (alone.began() || !alone.any()) {
                break;
            }
        }
    }
    if (daysBack == 0) {
        log.point = todays.point();
        return log;
    }
    // The days of the run in their order, one at a time.
    RunTally run;
    for (int back = daysBack; back > 0; --back) {
        const Date day = dayBefore(today, back);
        if (const std::optional<std::string> earlier = logOfDay(day)) {
            feed(run, *earlier, day);
        }
    }
    feed(run, *bytes, today);
    log.point = run.point();
    return log;
}

std::string clockText(std::int64_t seconds) {
    const std::int64_t days = seconds / 86'400;
    const std::int64_t rest = seconds % 86'400;
    const std::string clock =
        platform::isoClock(static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                           static_cast<int>(rest % 60));
    return days > 0 ? platform::intToText(days) + " d " + clock : clock;
}

std::string resumeNotice(const TodaysLog& log, bool resume) {
    if (log.point) {
        const std::string figures = clockText(log.point->seconds) + ", " + log.point->wattHours +
                                    " Wh, " + log.point->ampHours + " Ah";
        return resume ? "carrying on today's log " + log.name + ": the clock from " + figures
                      : "today's log " + log.name + " ends with a clock at " + figures +
                            "; --resume carries them on";
    }
    if (!resume) {
        return {};
    }
    return log.exists
               ? "--resume: today's log " + log.name + " has no totals to carry on; starting from 0"
               : "--resume: no daily log " + log.name + " today; starting from 0";
}

}  // namespace pemvora::recording
