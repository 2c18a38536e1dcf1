#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "recording/axes.h"
#include "recording/columns.h"
#include "recording/log_reader.h"

namespace pemvora::recording {

// What a picture of one or more daily logs shows: the reduced curves and the figures.
struct RecordingPlot {
    explicit RecordingPlot(std::size_t maxColumns) : columns(maxColumns) {}

    ColumnReducer columns;
    RecordingSummary summary;
    ReadTotals totals;
    std::vector<std::string> files;  // the paths asked for
};

// Reads the logs, streaming, into columns fit for a plot `maxColumns` pixels wide or so.
RecordingPlot readRecordingPlot(std::span<const std::string> paths, const ReadOptions& options,
                                std::size_t maxColumns,
                                const std::function<void(const std::string&)>& onMessage);

// "QUMA2024315.csv: 2024-03-15 14:30:05 to 16:00:00", the date repeated after "to" when the
// recording ends on another day; "3 files: …" for more than one file.
std::string plotTitle(const RecordingPlot& plot);

// "10 min recorded over 10 min 2 s · V 0 / 14.75 / 29.5 · A … · W … (min / mean / max) ·
// 0.6146 Wh · 0.0614 Ah".
std::string plotFigures(const RecordingSummary& summary);

}  // namespace pemvora::recording
