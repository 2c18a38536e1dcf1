#pragma once

#include <string>
#include <vector>

#include "platform/command_line.h"
#include "recording/log_reader.h"

namespace pemvora::tools {

// The command line that `pemvora plot` and `pemvora export` share: the files, --from, --to and
// --date.
struct RecordingArgs {
    std::vector<std::string> files;  // a FILE may come more than once
    recording::ReadOptions read;

    // Adds the shared options and the FILE arguments to `line`; the object must outlive the
    // reading of the line.
    void addTo(platform::CommandLine& line);
};

// The lines of the usage that describe the shared options.
inline constexpr const char* kRecordingOptionsUsage =
    "  --from HH:MM[:SS]  only the lines from that time of day on, every day\n"
    "  --to HH:MM[:SS]    only the lines up to that time of day (inclusive); a --to\n"
    "                     before --from keeps the night between them\n"
    "  --date YYYY-MM-DD  the date of the first file's first line, for a file whose\n"
    "                     name tells none or one of two dates (QUMA2024115.csv is\n"
    "                     15 January or 5 November)\n";

}  // namespace pemvora::tools
