/*
 * Finds the UTC offset in force at a local time by turning it into a moment with mktime and back
 * with localtime_r, which fills in the offset.
 */
#include "platform/time_zone.h"

#include <ctime>

namespace pemvora::platform {

int SystemTimeZone::utcOffsetSeconds(const LocalTime& time) const {
    std::tm parts{};
    parts.tm_year = time.year - 1900;
    parts.tm_mon = time.month - 1;
    parts.tm_mday = time.day;
    parts.tm_hour = time.hour;
    parts.tm_min = time.minute;
    parts.tm_sec = time.second;
    parts.tm_isdst = -1;  // let the zone's rules say whether summer time applies
    const std::time_t moment = std::mktime(&parts);
    std::tm local{};
    if (moment == static_cast<std::time_t>(-1) || localtime_r(&moment, &local) == nullptr) {
        return 0;
    }
    // Seconds east of UTC: 7200 for UTC+2, negative to the west.
    return static_cast<int>(local.tm_gmtoff);
}

}  // namespace pemvora::platform
