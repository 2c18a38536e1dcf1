/*
 * Chooses round tick positions and labels for value and time axes, and formats durations and
 * figures for display. Both axis functions first pick a step from the range and the wanted
 * density, then place ticks on multiples of it. The value axis widens its ends to whole steps,
 * while time ticks stay within the given seconds.
 */
#include "recording/axes.h"

#include <array>
#include <charconv>
#include <cmath>

#include "platform/clock.h"
#include "platform/number_text.h"
#include "recording/calendar.h"

namespace pemvora::recording {
namespace {

// The round step nearest above `rough`: 1, 2 or 5 times a power of ten.
double roundStep(double rough) {
    // `rough` must be above zero for the logarithm. For 0.3 the power is 0.1, and 0.5 is the first
    // candidate large enough; 7 passes all three factors and gets 10. The small tolerance keeps a
    // rounding error just above 2 from jumping to 5.
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double factor : {1.0, 2.0, 5.0}) {
        if (factor * power >= rough * (1 - 1e-9)) {
            return factor * power;
        }
    }
    return 10 * power;
}

}  // namespace

ValueAxis valueAxis(double min, double max, int wanted) {
    // Written as a negation so that NaN, which fails every comparison, is caught along with a
    // reversed range.
    if (!(min <= max) || !std::isfinite(min) || !std::isfinite(max)) {
        min = 0;
        max = 1;
    }
    // A range this small would drive the step towards zero, whose logarithm is not finite. With
    // both ends at 5 the band is 4.5 to 5.5, and five wanted steps give an axis from 4.4 to 5.6 by
    // 0.2.
    if (max - min < 1e-9 * std::max(1.0, std::abs(max))) {
        // A flat line sits mid-height in a band of a tenth of its size (or 1 around 0).
        const double half = std::abs(max) > 0 ? std::abs(max) * 0.1 : 1.0;
        min -= half;
        max += half;
    }
    const double step = roundStep((max - min) / std::max(wanted, 1));
    ValueAxis axis;
    // The ends move outwards to multiples of the step. The tolerance treats a quotient such as
    // 2.9999999999 as 3, which avoids an empty extra step.
    axis.low = std::floor(min / step + 1e-9) * step;
    axis.high = std::ceil(max / step - 1e-9) * step;
    // As many decimals as the step needs: 0.2 gives one, 20 gives none.
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    const auto steps = static_cast<int>(std::llround((axis.high - axis.low) / step));
    for (int k = 0; k <= steps; ++k) {
        // Multiplying by k, not adding the step repeatedly, keeps rounding errors from piling up.
        double value = axis.low + k * step;
        if (std::abs(value) < step * 1e-6) {
            value = 0;  // no "-0.0"
        }
        axis.ticks.push_back({value, platform::fixedDecimals(value, decimals)});
    }
    return axis;
}

std::vector<TimeTick> timeTicks(std::int64_t first, std::int64_t last, double length,
                                double minSpacing) {
    constexpr std::array<std::int64_t, 20> kSteps = {
        1,   2,    5,    10,   15,     30,     60,     120,    300,     600,
        900, 1800, 3600, 7200, 10'800, 21'600, 43'200, 86'400, 172'800, 604'800};
    const std::int64_t span = std::max<std::int64_t>(last - first, 1);
    std::int64_t step = kSteps.back();
    // The smallest step that is wide enough wins: for an hour over a length of 600 with a spacing
    // of 60, 300 s gives 50 and fails, 600 s gives 100.
    for (const std::int64_t candidate : kSteps) {
        if (length * static_cast<double>(candidate) / static_cast<double>(span) >= minSpacing) {
            step = candidate;
            break;
        }
    }
    // Whole weeks and more: as many weeks as keep the spacing.
    while (length * static_cast<double>(step) / static_cast<double>(span) < minSpacing) {
        step += kSteps.back();
    }
    std::vector<TimeTick> ticks;
    // Rounds the time of day up to a multiple of the step: 14:03:20 with 600 s starts at 14:10.
    // The steps up to a day all divide a day, so ticks stay aligned past midnight.
    std::int64_t second =
        first - secondOfDayOf(first) + (secondOfDayOf(first) + step - 1) / step * step;
    if (step > kSecondsPerDay) {
        // Steps of days count from midnight of the first day.
        const std::int64_t midnight = first - secondOfDayOf(first);
        second = midnight + (first > midnight ? ((first - midnight + step - 1) / step) * step : 0);
    }
    // No real date equals this one, so the first tick gets its date.
    Date previous{0, 0, 0};
    for (; second <= last; second += step) {
        const Date date = dateOfLocalSecond(second);
        const int ofDay = secondOfDayOf(second);
        TimeTick tick;
        tick.second = second;
        if (step >= kSecondsPerDay) {
            tick.label = platform::twoDigits(date.month) + "-" + platform::twoDigits(date.day);
        } else {
            tick.label =
                platform::twoDigits(ofDay / 3600) + ":" + platform::twoDigits(ofDay / 60 % 60);
            if (step < 60) {
                tick.label += ":" + platform::twoDigits(ofDay % 60);
            }
        }
        if (!(date == previous)) {
            tick.date = isoDate(date);
            previous = date;
        }
        ticks.push_back(std::move(tick));
    }
    return ticks;
}

std::string durationText(std::int64_t seconds) {
    // Largest unit first, each taking its share of the remainder: 93784 gives "1 d 2 h 3 min 4 s".
    const std::array<std::pair<std::int64_t, const char*>, 4> units = {
        {{kSecondsPerDay, " d"}, {3600, " h"}, {60, " min"}, {1, " s"}}};
    std::string text;
    for (const auto& [size, name] : units) {
        const std::int64_t count = seconds / size;
        seconds %= size;
        if (count > 0 || (text.empty() && size == 1)) {
            text += (text.empty() ? "" : " ") + platform::intToText(count) + name;
        }
    }
    return text;
}

std::string shortNumber(double value) {
    char buffer[32];
    // The general format turns to an exponent for large values: 123456 becomes "1.2346e+05".
    // to_chars writes no terminating zero, so the text ends at result.ptr.
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 5);
    std::string text(buffer, result.ptr);
    return text == "-0" ? "0" : text;
}

}  // namespace pemvora::recording
