/*
 * Turns the system's UTC time into local time with its UTC offset, and converts again only when
 * the second has changed since the last successful conversion.
 */
#include <windows.h>

#include <cstdint>

#include "platform/clock.h"

namespace pemvora::platform {

namespace {

std::int64_t ticksOf(const FILETIME& file) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(file.dwHighDateTime) << 32U) |
                                     file.dwLowDateTime);
}

constexpr std::int64_t kTicksPerSecond = 10'000'000;

}  // namespace

LocalTime SystemClock::now() const {
    FILETIME nowUtc{};
    ::GetSystemTimeAsFileTime(&nowUtc);
    const std::int64_t second = ticksOf(nowUtc) / kTicksPerSecond;
    if (second == convertedSecond_) {
        return converted_;
    }
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    if (::FileTimeToSystemTime(&nowUtc, &utc) == 0 ||
        ::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) == 0) {
        // convertedSecond_ stays as it was, so the next call tries the conversion again.
        return converted_;
    }
    FILETIME localFile{};
    ::SystemTimeToFileTime(&local, &localFile);
    converted_ =
        LocalTime{local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
    // Each side is cut to whole seconds before subtracting: SYSTEMTIME stops at milliseconds, so a
    // difference of raw ticks could fall just short of 28800 s and be cut to 28799.
    converted_.utcOffsetSeconds =
        static_cast<int>(ticksOf(localFile) / kTicksPerSecond - ticksOf(nowUtc) / kTicksPerSecond);
    convertedSecond_ = second;
    return converted_;
}

}  // namespace pemvora::platform
