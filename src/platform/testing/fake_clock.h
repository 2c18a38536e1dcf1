#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace pemvora::testing {

// A clock that stands still until told to move, with millisecond resolution.
class FakeClock final : public platform::Clock {
public:
    explicit FakeClock(const platform::LocalTime& start = {2024, 3, 15, 14, 30, 0});

    [[nodiscard]] platform::LocalTime now() const override;

    // Sets the local time; its UTC offset stays as it was (0 until setUtcOffset).
    void set(const platform::LocalTime& time);
    void setUtcOffset(int seconds) { utcOffsetSeconds_ = seconds; }
    void advanceMs(std::int64_t ms);
    void advanceSeconds(std::int64_t seconds) { advanceMs(seconds * 1000); }

private:
    std::int64_t msSinceEpoch_ = 0;  // local time, counted from 1970-01-01 00:00:00
    int utcOffsetSeconds_ = 0;
};

}  // namespace pemvora::testing
