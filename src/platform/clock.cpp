#include "platform/clock.h"

#include "platform/number_text.h"

namespace pemvora::platform {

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
