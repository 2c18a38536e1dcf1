/*
 * Condenses a stream of records into a bounded row of equal time columns and, separately, into
 * figures for the whole recording. ColumnReducer lays its grid from origin_ in steps of width_:
 * add first makes the grid reach the record's second, by putting columns in front or doubling the
 * width, and only then files the values. Gaps are judged against the record fed just before, so
 * the order of calls matters there, while RecordingSummary picks its latest record by time.
 */
#include "recording/columns.h"

#include <algorithm>
#include <cmath>

namespace pemvora::recording {
namespace {

// Rounds towards minus infinity where plain division rounds towards zero: -1 over 4 gives -1, not
// 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// `later` must follow `into` in time, since first is kept and last replaced.
void merge(Extent& into, const Extent& later) {
    if (!later.any) {
        return;
    }
    if (!into.any) {
        into = later;
        return;
    }
    into.last = later.last;
    into.min = std::min(into.min, later.min);
    into.max = std::max(into.max, later.max);
}

// When both hold records, the gapBefore of `into` stays, as it describes the start of the joined
// span.
void merge(Column& into, const Column& later) {
    if (later.records == 0) {
        return;
    }
    if (into.records == 0) {
        into = later;
        return;
    }
    into.records += later.records;
    for (std::size_t q = 0; q < kQuantities; ++q) {
        merge(into.extents[q], later.extents[q]);
    }
}

}  // namespace

ColumnReducer::ColumnReducer(std::size_t maxColumns)
    : maxColumns_(std::max<std::size_t>(maxColumns, 2)) {}

void ColumnReducer::add(const Record& record) {
    const std::int64_t second = record.localSecond;
    if (columns_.empty()) {
        origin_ = second;
        columns_.emplace_back();
    }
    const bool gap = second < lastSecond_ || second - lastSecond_ > kGapSeconds;
    lastSecond_ = second;
    if (second < origin_) {
        // Earlier than anything so far: whole columns go in front, so the grid stays put.
        const std::int64_t missing = floorDiv(origin_ - second + width_ - 1, width_);
        // Rounded up to whole columns: with origin 100 and width 8, second 95 needs (5 + 7) / 8 =
        // 1 column, and the origin becomes 92.
        columns_.insert(columns_.begin(), static_cast<std::size_t>(missing), Column{});
        origin_ -= missing * width_;
    }
    // The second test catches a row made too long by columns put in front.
    while (floorDiv(second - origin_, width_) >= static_cast<std::int64_t>(maxColumns_) ||
           columns_.size() > maxColumns_) {
        halve();
    }
    const auto index = static_cast<std::size_t>(floorDiv(second - origin_, width_));
    if (index >= columns_.size()) {
        columns_.resize(index + 1);
    }
    Column& column = columns_[index];
    if (column.records == 0) {
        column.gapBefore = gap;
    }
    ++column.records;
    for (std::size_t q = 0; q < kQuantities; ++q) {
        const double value = record.line.values[q];
        if (std::isnan(value)) {
            continue;
        }
        const auto v = static_cast<float>(value);
        Extent& extent = column.extents[q];
        if (!extent.any) {
            extent = Extent{v, v, v, v, true};
        } else {
            extent.last = v;
            extent.min = std::min(extent.min, v);
            extent.max = std::max(extent.max, v);
        }
    }
}

// Joins columns 0 and 1, 2 and 3 and so on, so column 0 still begins at origin_; of an odd count
// the last stands alone (5 become 3).
void ColumnReducer::halve() {
    std::vector<Column> wider((columns_.size() + 1) / 2);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        merge(wider[i / 2], columns_[i]);
    }
    columns_ = std::move(wider);
    width_ *= 2;
}

void RecordingSummary::add(const Record& record) {
    if (records == 0 || record.localSecond < firstSecond) {
        firstSecond = record.localSecond;
    }
    // Of records with the same second the one fed last wins.
    if (records == 0 || record.localSecond >= lastSecond) {
        lastSecond = record.localSecond;
        lastEnergy = record.line.texts[kEnergy];
        lastCharge = record.line.texts[kCharge];
    }
    ++records;
    for (std::size_t q = 0; q < kQuantities; ++q) {
        const double value = record.line.values[q];
        if (std::isnan(value)) {
            continue;
        }
        QuantityStats& s = stats[q];
        s.min = s.count == 0 ? value : std::min(s.min, value);
        s.max = s.count == 0 ? value : std::max(s.max, value);
        s.sum += value;
        ++s.count;
    }
}

}  // namespace pemvora::recording
