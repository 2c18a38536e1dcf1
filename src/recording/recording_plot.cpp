/*
 * Gathers daily logs into a RecordingPlot and words its title and figures. readRecordingPlot fills
 * the curves and the summary in one pass; plotTitle and plotFigures then only read the result, so
 * they belong after it.
 */
#include "recording/recording_plot.h"

#include "platform/number_text.h"

namespace pemvora::recording {
namespace {

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string stampOf(std::int64_t second) {
    return isoDate(dateOfLocalSecond(second)) + " " + timeOfDayClock(secondOfDayOf(second));
}

// The count is tested first because without a reading there is no minimum, mean or maximum to
// print.
std::string rangeText(const QuantityStats& stats) {
    if (stats.count == 0) {
        return "-OVLD-";
    }
    return shortNumber(stats.min) + " / " + shortNumber(stats.mean()) + " / " +
           shortNumber(stats.max);
}

}  // namespace

RecordingPlot readRecordingPlot(std::span<const std::string> paths, const ReadOptions& options,
                                std::size_t maxColumns,
                                const std::function<void(const std::string&)>& onMessage) {
    RecordingPlot plot(maxColumns);
    plot.files.assign(paths.begin(), paths.end());
    plot.totals = readLogs(
        paths, options,
        [&plot](const Record& record) {
            // Each record goes to both at once and is not kept here, so the curves and the figures
            // describe the same records.
            plot.columns.add(record);
            plot.summary.add(record);
        },
        onMessage);
    return plot;
}

std::string plotTitle(const RecordingPlot& plot) {
    const RecordingSummary& s = plot.summary;
    std::string title =
        plot.files.size() == 1
            ? fileNameOf(plot.files.front())
            : platform::intToText(static_cast<std::int64_t>(plot.files.size())) + " files";
    // Without records there is no first or last second to name, so the title stays the file's name
    // or the number of files.
    if (s.records == 0) {
        return title;
    }
    title += ": " + stampOf(s.firstSecond) + " to ";
    const bool sameDay = dateOfLocalSecond(s.firstSecond) == dateOfLocalSecond(s.lastSecond);
    title += sameDay ? timeOfDayClock(secondOfDayOf(s.lastSecond)) : stampOf(s.lastSecond);
    return title;
}

std::string plotFigures(const RecordingSummary& summary) {
    // Each record counts as one second. The span includes both its ends, hence the 1: seconds 100
    // to 109 are 10 s.
    std::string text = durationText(summary.records) + " recorded over " +
                       durationText(summary.lastSecond - summary.firstSecond + 1);
    text += "  ·  V " + rangeText(summary.stats[kVoltage]);
    text += "  ·  A " + rangeText(summary.stats[kCurrent]);
    text += "  ·  W " + rangeText(summary.stats[kPower]);
    text +=
        " (min / mean / max)  ·  " + summary.lastEnergy + " Wh  ·  " + summary.lastCharge + " Ah";
    return text;
}

}  // namespace pemvora::recording
