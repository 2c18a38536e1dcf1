#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "recording/log_reader.h"

namespace pemvora::recording {

// Consecutive lines further apart than this many seconds have a gap between them: the monitor
// writes one a second, and its timer may slip one second now and then.
inline constexpr std::int64_t kGapSeconds = 2;

// The values of one quantity within a column.
struct Extent {
    float first = 0;
    float last = 0;
    float min = 0;
    float max = 0;
    bool any = false;  // false when every record of the column was "-OVLD-", or it has none
};

// One span of time of a recording, some fraction of a pixel column wide.
struct Column {
    std::int64_t records = 0;
    bool gapBefore = false;  // a gap lies between the record before it and its first record
    std::array<Extent, kQuantities> extents;
};

// Reduces a recording of any length, record by record, to at most `maxColumns` columns of equal
// width (a whole number of seconds), keeping each column's first, last, least and greatest value,
// so that a spike of one second survives any reduction. The width doubles whenever the span
// outgrows the columns, so memory stays the same for a day or a month. Records may come in any
// order of time.
class ColumnReducer {
public:
    // `maxColumns` is at least 2.
    explicit ColumnReducer(std::size_t maxColumns);

    void add(const Record& record);

    [[nodiscard]] const std::vector<Column>& columns() const { return columns_; }
    // The local second at which column 0 begins, and the seconds each column spans.
    [[nodiscard]] std::int64_t origin() const { return origin_; }
    [[nodiscard]] std::int64_t width() const { return width_; }

private:
    void halve();

    std::size_t maxColumns_;
    std::vector<Column> columns_;
    std::int64_t origin_ = 0;
    std::int64_t width_ = 1;
    std::int64_t lastSecond_ = 0;
};

// The figures of a whole recording.
struct QuantityStats {
    std::int64_t count = 0;  // values other than "-OVLD-"
    double min = 0;
    double max = 0;
    double sum = 0;

    [[nodiscard]] double mean() const { return count > 0 ? sum / static_cast<double>(count) : 0; }
};

struct RecordingSummary {
    std::int64_t records = 0;
    std::int64_t firstSecond = 0;  // local seconds of the earliest and the latest record
    std::int64_t lastSecond = 0;
    std::array<QuantityStats, kQuantities> stats;
    // The totals of the latest record, as logged.
    std::string lastEnergy;
    std::string lastCharge;

    void add(const Record& record);
};

}  // namespace pemvora::recording
