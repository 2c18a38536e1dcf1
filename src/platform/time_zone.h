#pragma once

#include "platform/clock.h"

namespace pemvora::platform {

// How far the local wall clock runs ahead of UTC.
class TimeZone {
public:
    TimeZone() = default;
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;
    virtual ~TimeZone() = default;

    // Seconds east of UTC at that local time (+28800 for 08:00 ahead). In the hour that a clock
    // set back shows twice, one of its two offsets.
    [[nodiscard]] virtual int utcOffsetSeconds(const LocalTime& time) const = 0;
};

// The zone of this process (TZ, else /etc/localtime).
class SystemTimeZone final : public TimeZone {
public:
    SystemTimeZone() = default;
    [[nodiscard]] int utcOffsetSeconds(const LocalTime& time) const override;
};

}  // namespace pemvora::platform
