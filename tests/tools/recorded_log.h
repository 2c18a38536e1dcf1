#pragma once

#include <string>
#include <vector>

namespace pemvora::tools {

// The daily log that `pemvora log --record` wrote beside `pemvora sim --scenario ramp`
// over ten minutes of 22 December 2026.
inline const std::string kRecordedLog = PEMVORA_RECORDING_FIXTURE;

// One data line of a daily log, read with iconv and plain splitting.
struct LoggedLine {
    int secondOfDay = 0;
    std::string clock;                // "06:57:49"
    std::vector<std::string> values;  // fields 2, 4, ... 12 as written
};

std::string readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::string& bytes);

// The GBK bytes as UTF-8 (glibc iconv), or the empty text when they are not GBK.
std::string gbkToUtf8(const std::string& bytes);
std::string utf8ToGbkBytes(const std::string& text);

// The data lines of a GBK log, after its header.
std::vector<LoggedLine> loggedLines(const std::string& path);

}  // namespace pemvora::tools
