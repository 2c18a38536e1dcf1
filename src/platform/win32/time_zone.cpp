#include "platform/time_zone.h"

#include <windows.h>

#include <cstdint>

namespace pemvora::platform {

namespace {

// 100-nanosecond units since 1601 of a SYSTEMTIME; -1 when it is no valid time.
std::int64_t ticksOf(const SYSTEMTIME& time) {
    FILETIME file{};
    if (::SystemTimeToFileTime(&time, &file) == 0) {
        return -1;
    }
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(file.dwHighDateTime) << 32U) |
                                     file.dwLowDateTime);
}

}  // namespace

int SystemTimeZone::utcOffsetSeconds(const LocalTime& time) const {
    SYSTEMTIME local{};
    local.wYear = static_cast<WORD>(time.year);
    local.wMonth = static_cast<WORD>(time.month);
    local.wDay = static_cast<WORD>(time.day);
    local.wHour = static_cast<WORD>(time.hour);
    local.wMinute = static_cast<WORD>(time.minute);
    local.wSecond = static_cast<WORD>(time.second);
    SYSTEMTIME utc{};
    // The zone's rules of that year, summer time included.
    if (::TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) == 0) {
        return 0;
    }
    const std::int64_t localTicks = ticksOf(local);
    const std::int64_t utcTicks = ticksOf(utc);
    if (localTicks < 0 || utcTicks < 0) {
        return 0;
    }
    return static_cast<int>((localTicks - utcTicks) / 10'000'000);
}

}  // namespace pemvora::platform
