/*
 * Converts between calendar dates, day counts from 1970-01-01 and ISO-style texts, using integer
 * arithmetic alone. Parsing is strict: digits are read at fixed widths, then the ranges are
 * checked, and a failure gives nullopt. The two day-count functions are inverses and share the
 * same shifted calendar, so their constants must change together.
 */
#include "recording/calendar.h"

#include "platform/clock.h"

namespace pemvora::recording {
namespace {

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Exactly `digits` ASCII digits at the front of `text`, as a number.
std::optional<int> fixedDigits(std::string_view text, std::size_t digits) {
    // The size check keeps the loop inside the text. Signs and spaces are not digits and fail as
    // well.
    if (text.size() < digits) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

int daysInMonth(int year, int month) {
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Zero days for an impossible month makes isValidDate reject it, since a day is at least 1.
    if (month < 1 || month > 12) {
        return 0;
    }
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

bool isValidDate(const Date& date) {
    return date.year >= 1 && date.year <= 9999 && date.day >= 1 &&
           date.day <= daysInMonth(date.year, date.month);
}

// The day count of a civil date and its inverse, by eras of 400 years (146 097 days), after
// Howard Hinnant's "chrono-compatible low-level date algorithms".
std::int64_t daysSinceEpoch(const Date& date) {
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the year before.
    const std::int64_t year = date.year - (date.month <= 2 ? 1 : 0);
    // Division truncates towards zero, so negative years are shifted first: -1 must fall in era
    // -1, not 0.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // March is month 0 here, and (153 * m + 2) / 5 gives the days before month m: 31 for April.
    const std::int64_t dayOfYear =
        (153 * (date.month + (date.month > 2 ? -3 : 9)) + 2) / 5 + date.day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 is the number of days from 1 March of year 0 to 1970-01-01, which therefore yields 0.
    return era * 146'097 + dayOfEra - 719'468;
}

Date dateOfDay(std::int64_t days) {
    const std::int64_t z = days + 719'468;
    const std::int64_t era = (z >= 0 ? z : z - 146'096) / 146'097;
    const std::int64_t dayOfEra = z - era * 146'097;
    // Takes out the leap days before dividing by 365. On the era's last day, 146096, this gives
    // 145999 / 365 = 399; undivided leap days would push it to 400.
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Undoes the month formula: day 30 gives month 0, so 31 March, and day 31 gives month 1, so 1
    // April.
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const std::int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return Date{static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)};
}

std::optional<Date> parseIsoDate(std::string_view text) {
    // The exact length makes the fixed positions below valid.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    const auto year = fixedDigits(text, 4);
    const auto month = fixedDigits(text.substr(5), 2);
    const auto day = fixedDigits(text.substr(8), 2);
    if (!year || !month || !day) {
        return std::nullopt;
    }
    const Date date{*year, *month, *day};
    // Digits alone do not make a date: 2023-02-29 gets this far and is rejected.
    return isValidDate(date) ? std::optional<Date>(date) : std::nullopt;
}

std::string isoDate(const Date& date) {
    return platform::isoDate(date.year, date.month, date.day);
}

std::optional<int> parseTimeOfDay(std::string_view text) {
    // H:MM, HH:MM, H:MM:SS or HH:MM:SS.
    const std::size_t colon = text.find(':');
    // Also catches text without a colon, since npos is neither 1 nor 2.
    if (colon != 1 && colon != 2) {
        return std::nullopt;
    }
    const auto hour = fixedDigits(text, colon);
    const std::string_view rest = text.substr(colon + 1);
    const auto minute = fixedDigits(rest, 2);
    std::optional<int> second = 0;
    // Seconds stay 0 when left out, so "9:05" gives 32700; any other length of the rest, as in
    // "14:5", is refused.
    if (rest.size() == 5 && rest[2] == ':') {
        second = fixedDigits(rest.substr(3), 2);
    } else if (rest.size() != 2) {
        return std::nullopt;
    }
    if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    return *hour * 3600 + *minute * 60 + *second;
}

std::string timeOfDayClock(int secondOfDay) {
    return platform::isoClock(secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60);
}

}  // namespace pemvora::recording
