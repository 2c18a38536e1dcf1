#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pemvora::meter {

// The smallest, largest and mean of a series of readings.
struct ReadingRange {
    std::int64_t count = 0;
    double min = 0.0;
    double max = 0.0;
    double sum = 0.0;
    int decimals = 0;  // the most decimals a box showed a reading with

    // A reading as its box shows it: `value`, with `shownDecimals` decimals.
    void add(double value, int shownDecimals) {
        min = count == 0 ? value : std::min(min, value);
        max = count == 0 ? value : std::max(max, value);
        sum += value;
        decimals = std::max(decimals, shownDecimals);
        ++count;
    }
    // 0 before the first reading.
    [[nodiscard]] double mean() const {
        return count == 0 ? 0.0 : sum / static_cast<double>(count);
    }
    // The mean rounded as the boxes show readings: to `decimals` decimals.
    [[nodiscard]] double shownMean() const {
        const double scale = std::pow(10.0, decimals);
        return std::round(mean() * scale) / scale;
    }
};

// What the frame decoder made of the bytes of this run: whole 14-byte frames decoded or dropped
// as line noise, and the voltage and current of each decoded frame, as the boxes show them.
struct FrameTally {
    std::int64_t decoded = 0;
    std::int64_t noise = 0;
    ReadingRange volts;
    ReadingRange amps;
};

}  // namespace pemvora::meter
