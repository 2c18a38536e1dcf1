#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Dates of the proleptic Gregorian calendar, and seconds counted on the local wall clock.
namespace pemvora::recording {

struct Date {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31

    friend bool operator==(const Date&, const Date&) = default;
};

int daysInMonth(int year, int month);

// True for a real calendar day of the years 1 to 9999.
bool isValidDate(const Date& date);

// Days from 1 January 1970 to `date` (negative before it).
std::int64_t daysSinceEpoch(const Date& date);

// The date `days` days after 1 January 1970.
Date dateOfDay(std::int64_t days);

// "YYYY-MM-DD" of a valid date, and nothing else.
std::optional<Date> parseIsoDate(std::string_view text);

// "2024-03-15".
std::string isoDate(const Date& date);

// "H:MM" or "H:MM:SS" (hours 0 to 23) as a second of the day, 0 to 86399.
std::optional<int> parseTimeOfDay(std::string_view text);

// "14:30:05" of a second of the day.
std::string timeOfDayClock(int secondOfDay);

inline constexpr std::int64_t kSecondsPerDay = 86'400;

// A moment on the local wall clock as seconds since 1970-01-01 00:00:00 of that clock, without
// regard to the time zone: a day always has 86 400 of them, so a clock set back in autumn repeats
// an hour and one set forward skips one.
inline std::int64_t localSecond(const Date& date, int secondOfDay) {
    return daysSinceEpoch(date) * kSecondsPerDay + secondOfDay;
}

// The second of the day (0 to 86399) of a local second.
inline int secondOfDayOf(std::int64_t localSecond) {
    const std::int64_t rest = localSecond % kSecondsPerDay;
    return static_cast<int>(rest < 0 ? rest + kSecondsPerDay : rest);
}

// The date of a local second.
inline Date dateOfLocalSecond(std::int64_t localSecond) {
    return dateOfDay((localSecond - secondOfDayOf(localSecond)) / kSecondsPerDay);
}

}  // namespace pemvora::recording
