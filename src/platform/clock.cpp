#include "platform/clock.h"

#include <cstdlib>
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

std::string dateTimeText(const LocalTime& time) {
    return isoDate(time.year, time.month, time.day) + " " +
           isoClock(time.hour, time.minute, time.second);
}

std::string twoDigits(int value) {
    return (value >= 0 && value < 10 ? "0" : "") + intToText(value);
}

std::string isoDate(int year, int month, int day) {
    std::string text = intToText(year);
    if (year >= 0 && text.size() < 4) {
        text.insert(0, 4 - text.size(), '0');
    }
    return text + "-" + twoDigits(month) + "-" + twoDigits(day);
}

std::string isoClock(int hour, int minute, int second) {
    return twoDigits(hour) + ":" + twoDigits(minute) + ":" + twoDigits(second);
}

std::string isoUtcOffset(int utcOffsetSeconds) {
    const int minutes = std::abs(utcOffsetSeconds) / 60;
    return (utcOffsetSeconds < 0 ? "-" : "+") + twoDigits(minutes / 60) + ":" +
           twoDigits(minutes % 60);
}

std::string isoDateTime(const LocalTime& time) {
    return isoDate(time.year, time.month, time.day) + "T" +
           isoClock(time.hour, time.minute, time.second) + isoUtcOffset(time.utcOffsetSeconds);
}

}  // namespace pemvora::platform
