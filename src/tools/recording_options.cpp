#include "tools/recording_options.h"
#include "platform/text_ops.h"

namespace pemvora::tools {

bool takeRecordingArg(std::span<const std::string> args, std::size_t& i, RecordingArgs& parsed,
                      std::string& problem) {
    const std::string& arg = args[i];
    if (arg != "--from" && arg != "--to" && arg != "--date") {
        if (arg.size() > 1 && arg[0] == '-') {
            return false;
        }
        parsed.files.push_back(arg);
        return true;
    }
    problem = parsed.given.add(arg);
    if (!problem.empty()) {
        return true;
    }
    if (i + 1 >= args.size()) {
        problem = "missing value after " + arg;
        return true;
    }
    const std::string& value = args[++i];
    if (arg == "--date") {
        parsed.read.firstDate = recording::parseIsoDate(value);
        if (!parsed.read.firstDate) {
            problem = "--date needs a date such as 2024-11-05, not " + platform::quotedValue(value);
        }
        return true;
    }
    const std::optional<int> second = recording::parseTimeOfDay(value);
    if (!second) {
        problem = arg + " needs a time of day such as 14:30 or 14:30:05, not " +
                  platform::quotedValue(value);
    } else if (arg == "--from") {
        parsed.read.window.from = *second;
    } else {
        parsed.read.window.to = *second;
    }
    return true;
}

}  // namespace pemvora::tools
