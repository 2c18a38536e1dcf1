#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pemvora::recording {

struct ValueTick {
    double value = 0;
    std::string label;  // "12.5"
};

// A value axis with round steps (1, 2 or 5 times a power of ten) from `low` to `high`, both
// multiples of the step, holding the data from `min` to `max`.
struct ValueAxis {
    double low = 0;
    double high = 1;
    std::vector<ValueTick> ticks;
};

// About `wanted` steps over [min, max]; a flat recording gets a band around its value.
ValueAxis valueAxis(double min, double max, int wanted = 5);

struct TimeTick {
    std::int64_t second = 0;  // local second
    std::string label;        // "14:30", "14:30:05" or "03-15"
    std::string date;         // "2024-03-15" at the first tick and where the date changes
};

// Time-of-day ticks between two local seconds, a round step apart (seconds, minutes, hours or
// days) chosen so that ticks lie at least `minSpacing` of `length` apart.
std::vector<TimeTick> timeTicks(std::int64_t first, std::int64_t last, double length,
                                double minSpacing);

// "1 d 2 h 3 min 4 s" of a number of seconds, leaving out the units that are zero ("0 s" for
// none).
std::string durationText(std::int64_t seconds);

// A figure with at most five significant digits: 14.75, 0.1234, 316.23, 29.5.
std::string shortNumber(double value);

}  // namespace pemvora::recording
