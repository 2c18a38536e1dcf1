/*
 * Fills a RecordingArgs from the command line through handlers that the parser calls with each
 * value. A handler returns an empty text to accept the value, or the message that refuses it.
 */
#include "tools/recording_options.h"
#include "platform/text_ops.h"

namespace pemvora::tools {

using platform::CommandLine;

namespace {

// --from or --to: a time of day into `read`'s window.
std::string takeTime(recording::ReadOptions& read, const std::string& option,
                     const std::string& value) {
    const std::optional<int> second = recording::parseTimeOfDay(value);
    if (!second) {
        return option + " needs a time of day such as 14:30 or 14:30:05, not " +
               platform::quotedValue(value);
    }
    (option == "--from" ? read.window.from : read.window.to) = *second;
    // The two ends are not compared, because --from 22:00 with --to 06:00 is a valid window across
    // midnight.
    return {};
}

}  // namespace

void RecordingArgs::addTo(CommandLine& line) {
    line.option("from", 0,
                [this](const std::string& value) { return takeTime(read, "--from", value); })
        .option("to", 0, [this](const std::string& value) { return takeTime(read, "--to", value); })
        .option("date", 0,
                [this](const std::string& value) -> std::string {
                    // A bad value leaves firstDate empty, whereas takeTime() leaves the window as
                    // it was.
                    read.firstDate = recording::parseIsoDate(value);
                    if (!read.firstDate) {
                        return "--date needs a date such as 2024-11-05, not " +
                               platform::quotedValue(value);
                    }
                    return {};
                })
        .arguments([this](const std::string& value) -> std::string {
            // Keeps the order given, repeats included, since --date applies to the first file.
            files.push_back(value);
            return {};
        })
        .check([this]() -> std::string { return files.empty() ? "missing FILE" : std::string(); });
}

}  // namespace pemvora::tools
