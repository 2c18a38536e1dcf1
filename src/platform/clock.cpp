/*
 * Formats local times as text, in a Chinese form and in ISO style. The ISO functions build on
 * twoDigits, and isoDateTime joins date, clock and offset.
 */
#include "platform/clock.h"

#include <cstdlib>

#include "platform/number_text.h"

namespace pemvora::platform {

std::string timeOfDayText(const LocalTime& time) {
    // Nothing is padded here: 9, 5 and 3 give "9时5分3秒".
    return intToText(time.hour) + "时" + intToText(time.minute) + "分" + intToText(time.second) +
           "秒";
}

std::string dateTimeText(const LocalTime& time) {
    return isoDate(time.year, time.month, time.day) + " " +
           isoClock(time.hour, time.minute, time.second);
}

std::string twoDigits(int value) {
    // Only 0 to 9 gain a zero; a negative value keeps its plain text.
    return (value >= 0 && value < 10 ? "0" : "") + intToText(value);
}

std::string isoDate(int year, int month, int day) {
    std::string text = intToText(year);
    if (year >= 0 && text.size() < 4) {
        // Year 87 becomes "0087".
        text.insert(0, 4 - text.size(), '0');
    }
    return text + "-" + twoDigits(month) + "-" + twoDigits(day);
}

std::string isoClock(int hour, int minute, int second) {
    return twoDigits(hour) + ":" + twoDigits(minute) + ":" + twoDigits(second);
}

std::string isoUtcOffset(int utcOffsetSeconds) {
    // The sign is taken separately from the original value, so the division works on a positive
    // number: -12600 gives 210 minutes and "-03:30". Odd seconds are dropped.
    const int minutes = std::abs(utcOffsetSeconds) / 60;
    return (utcOffsetSeconds < 0 ? "-" : "+") + twoDigits(minutes / 60) + ":" +
           twoDigits(minutes % 60);
}

std::string isoDateTime(const LocalTime& time) {
    return isoDate(time.year, time.month, time.day) + "T" +
           isoClock(time.hour, time.minute, time.second) + isoUtcOffset(time.utcOffsetSeconds);
}

}  // namespace pemvora::platform
