/*
 * Builds log contents as GBK bytes with CR LF line ends and writes them to files for the reader
 * tests.
 */
#include "log_files.h"

#include <fstream>

#include "history/housekeeping.h"
#include "platform/gbk.h"

namespace pemvora::recording {

std::string LogDirectory::write(const std::string& name, const std::string& bytes) const {
    std::string file = path(name);
    // Binary mode keeps CR LF as given. The temporary stream closes at the end of this statement,
    // so the bytes are written out before the path is returned.
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

std::string gbkLog(std::initializer_list<std::string> lines, bool header) {
    std::string bytes = header ? platform::utf8ToGbk(history::kLogHeader) + "\r\n" : "";
    for (const std::string& line : lines) {
        bytes += platform::utf8ToGbk(line) + "\r\n";
    }
    return bytes;
}

std::string dataLine(int hour, int minute, int second, const std::string& volts) {
    return std::to_string(hour) + "时" + std::to_string(minute) + "分" + std::to_string(second) +
           "秒," + volts + ",V,1.234,A,15.234,W,10.004,R,0.1234,Wh,0.0100,Ah";
}

}  // namespace pemvora::recording
