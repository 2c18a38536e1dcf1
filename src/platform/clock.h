#pragma once

#include <cstdint>
#include <string>

namespace pemvora::platform {

// A local wall-clock time in whole seconds.
struct LocalTime {
    int year = 1970;
    int month = 1;   // 1..12
    int day = 1;     // 1..31
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59
    int second = 0;  // 0..59
    // Local time minus UTC, in seconds: 28800 for UTC+8.
    int utcOffsetSeconds = 0;

    friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

// Where the logic gets the time of day; tests hand in a FakeClock.
class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual LocalTime now() const = 0;
};

// The system's local time. Asked for every received byte, so the conversion of a second is
// kept until the next second; one clock serves one thread.
class SystemClock final : public Clock {
public:
    [[nodiscard]] LocalTime now() const override;

private:
    mutable std::int64_t convertedSecond_ = -1;
    mutable LocalTime converted_;
};

// "%d时%d分%d秒" of the time of day, without leading zeros: "9时5分3秒".
std::string timeOfDayText(const LocalTime& time);

// The date and time as people read them in messages: "2024-03-15 09:05:03".
std::string dateTimeText(const LocalTime& time);

// The texts of ISO 8601, which the exports, the broker and the plots write.
// A value from 0 to 99 in two digits: "05"; a larger one in all of its digits.
std::string twoDigits(int value);
// "2024-03-15": the year in four digits at least.
std::string isoDate(int year, int month, int day);
// "09:05:03".
std::string isoClock(int hour, int minute, int second);
// The offset from UTC: "+08:00", "-03:30", "+00:00"; seconds short of a minute are dropped.
std::string isoUtcOffset(int utcOffsetSeconds);
// Date, time and offset: "2024-03-15T09:05:03+08:00".
std::string isoDateTime(const LocalTime& time);

}  // namespace pemvora::platform
