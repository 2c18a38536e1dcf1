/*
 * Gives the local time, converting it at most once for each second: further calls within that
 * second get the copy kept in converted_.
 */
#include <ctime>

#include "platform/clock.h"

namespace pemvora::platform {

LocalTime SystemClock::now() const {
    const std::time_t seconds = std::time(nullptr);
    if (static_cast<std::int64_t>(seconds) == convertedSecond_) {
        return converted_;
    }
    std::tm parts{};
    localtime_r(&seconds, &parts);
    // A leap second (tm_sec 60) counts as the last second of its minute.
    const int second = parts.tm_sec > 59 ? 59 : parts.tm_sec;
    // tm counts years from 1900 and months from 0, so 126 and 0 become 2026 and January as 1.
    converted_ = LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                           parts.tm_hour,        parts.tm_min,     second};
    converted_.utcOffsetSeconds = static_cast<int>(parts.tm_gmtoff);
    convertedSecond_ = static_cast<std::int64_t>(seconds);
    return converted_;
}

}  // namespace pemvora::platform
