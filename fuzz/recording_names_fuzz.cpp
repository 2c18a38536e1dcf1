// Reads arbitrary text as what a user hands `pemvora plot` and `pemvora export` besides the
// logs' bytes: a log's file name (its dates), a --date and a --from or --to. Checks that a
// name gives only the dates whose log has that very name, and that a date or a time of day
// taken prints back as the text it was read from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "history/housekeeping.h"
#include "recording/calendar.h"
#include "recording/log_name.h"

namespace {

using pemvora::recording::Date;

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

void checkLogName(std::string_view name) {
    const std::vector<Date> dates = pemvora::recording::datesOfLogName(name);
    check(dates.size() <= 2);
    for (std::size_t i = 0; i < dates.size(); ++i) {
        const Date& date = dates[i];
        check(pemvora::recording::isValidDate(date) && date.year >= 1970);
        check(pemvora::history::dailyLogName({date.year, date.month, date.day, 0, 0, 0}) == name);
        if (i > 0) {
            check(pemvora::recording::daysSinceEpoch(dates[i - 1]) <
                  pemvora::recording::daysSinceEpoch(date));
        }
    }
}

void checkIsoDate(std::string_view text) {
    const std::optional<Date> date = pemvora::recording::parseIsoDate(text);
    if (!date) {
        return;
    }
    check(pemvora::recording::isValidDate(*date));
    check(pemvora::recording::isoDate(*date) == text);
    check(pemvora::recording::dateOfDay(pemvora::recording::daysSinceEpoch(*date)) == *date);
}

void checkTimeOfDay(std::string_view text) {
    const std::optional<int> second = pemvora::recording::parseTimeOfDay(text);
    if (!second) {
        return;
    }
    check(*second >= 0 && *second < pemvora::recording::kSecondsPerDay);
    check(pemvora::recording::parseTimeOfDay(pemvora::recording::timeOfDayClock(*second)) ==
          second);
    // "14:30" and "14:30:00" are the same moment; a text with seconds prints back as itself
    // once its hour has two digits.
    if (text.size() == 8) {
        check(pemvora::recording::timeOfDayClock(*second) == text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    checkLogName(text);
    checkIsoDate(text);
    checkTimeOfDay(text);
    return 0;
}
