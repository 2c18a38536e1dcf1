#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>

namespace pemvora::recording {

// A fresh directory for one test's log files, removed with everything in it.
class LogDirectory {
public:
    LogDirectory();
    ~LogDirectory();
    LogDirectory(const LogDirectory&) = delete;
    LogDirectory& operator=(const LogDirectory&) = delete;

    [[nodiscard]] std::string path(const std::string& name) const {
        return (root_ / name).string();
    }

    // Writes `bytes` as the file `name` and returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path root_;
};

// The GBK bytes of a log: the header (unless `header` is false), then each UTF-8 line, each with
// CR LF.
std::string gbkLog(std::initializer_list<std::string> lines, bool header = true);

// A data line at that time of day with `volts` as the voltage text and fixed other fields.
std::string dataLine(int hour, int minute, int second, const std::string& volts = "12.345");

}  // namespace pemvora::recording
