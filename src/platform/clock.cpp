#include "platform/clock.h"

#include <ctime>

#include "platform/number_text.h"

namespace pemvora::platform {

LocalTime SystemClock::now() const {
    const std::time_t seconds = std::time(nullptr);
    if (static_cast<std::int64_t>(seconds) == convertedSecond_) {
        return converted_;
    }
    std::tm parts{};
#ifdef _WIN32
    localtime_s(&parts, &seconds);
#else
    localtime_r(&seconds, &parts);
#endif
    // A leap second (tm_sec 60) counts as the last second of its minute.
    const int second = parts.tm_sec > 59 ? 59 : parts.tm_sec;
    converted_ = LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                           parts.tm_hour,        parts.tm_min,     second};
#ifndef _WIN32
    converted_.utcOffsetSeconds = static_cast<int>(parts.tm_gmtoff);
#endif
    convertedSecond_ = static_cast<std::int64_t>(seconds);
    return converted_;
}

std::string timeOfDayText(const LocalTime& time) {
    return intToText(time.hour) + "时" + intToText(time.minute) + "分" + intToText(time.second) +
           "秒";
}

namespace {

// Two digits at least: "05".
std::string twoDigits(int value) {
    const std::string digits = intToText(value);
    return digits.size() < 2 ? "0" + digits : digits;
}

}  // namespace

std::string dateTimeText(const LocalTime& time) {
    return intToText(time.year) + "-" + twoDigits(time.month) + "-" + twoDigits(time.day) + " " +
           twoDigits(time.hour) + ":" + twoDigits(time.minute) + ":" + twoDigits(time.second);
}

}  // namespace pemvora::platform
