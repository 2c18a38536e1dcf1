#pragma once

#include <algorithm>
#include <cstdint>

namespace pemvora::meter {

// The smallest, largest and mean of a series of readings.
struct ReadingRange {
    std::int64_t count = 0;
    double min = 0.0;
    double max = 0.0;
    double sum = 0.0;

    void add(double value) {
        min = count == 0 ? value : std::min(min, value);
        max = count == 0 ? value : std::max(max, value);
        sum += value;
        ++count;
    }
    // 0 before the first reading.
    [[nodiscard]] double mean() const {
        return count == 0 ? 0.0 : sum / static_cast<double>(count);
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
