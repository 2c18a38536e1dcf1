#pragma once

#include <initializer_list>
#include <string>

#include "platform/testing/temp_directory.h"

namespace pemvora::recording {

// A fresh directory for one test's log files, removed with everything in it.
class LogDirectory : public testing::TempDirectory {
public:
    LogDirectory() : TempDirectory("pemvora-logs") {}

    // Writes `bytes` as the file `name` and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;
};

// The GBK bytes of a log: the header (unless `header` is false), then each UTF-8 line, each with
// CR LF.
std::string gbkLog(std::initializer_list<std::string> lines, bool header = true);

// A data line at that time of day with `volts` as the voltage text and fixed other fields.
std::string dataLine(int hour, int minute, int second, const std::string& volts = "12.345");

}  // namespace pemvora::recording
