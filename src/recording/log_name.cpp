#include "recording/log_name.h"

#include <string>

#include "history/housekeeping.h"
#include "platform/clock.h"

namespace pemvora::recording {
namespace {

constexpr std::string_view kPrefix = "QUMA";
constexpr std::string_view kSuffix = ".csv";
constexpr std::size_t kYearDigits = 4;

}  // namespace

std::vector<Date> datesOfLogName(std::string_view fileName) {
    // QUMA, four year digits, two to four digits of month and day, .csv.
    const std::size_t fixed = kPrefix.size() + kYearDigits + kSuffix.size();
    if (fileName.size() < fixed + 2 || fileName.size() > fixed + 4 ||
        !fileName.starts_with(kPrefix) || !fileName.ends_with(kSuffix)) {
        return {};
    }
    int year = 0;
    for (const char c : fileName.substr(kPrefix.size(), kYearDigits)) {
        if (c < '0' || c > '9') {
            return {};
        }
        year = year * 10 + (c - '0');
    }
    if (year < 1970) {
        return {};
    }
    // The name is the monitor's own: every date of the year whose name it is.
    std::vector<Date> dates;
    for (int month = 1; month <= 12; ++month) {
        for (int day = 1; day <= daysInMonth(year, month); ++day) {
            const platform::LocalTime time{year, month, day, 0, 0, 0};
            if (history::dailyLogName(time) == fileName) {
                dates.push_back(Date{year, month, day});
            }
        }
    }
    return dates;
}

}  // namespace pemvora::recording
