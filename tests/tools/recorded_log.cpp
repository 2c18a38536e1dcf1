/*
 * Reads a GBK daily log independently of the program's own parser, so tests can compare the two.
 * Bytes come in unchanged, iconv turns them into UTF-8, and loggedLines splits that text into
 * lines and fields. The reverse conversion and writeBytes let a test make log files of its own.
 */
#include "recorded_log.h"

#include <iconv.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pemvora::tools {
namespace {

// Converts the whole text in one iconv call. A failed conversion drops any partial output and
// returns the empty string, which is also the result for empty input.
std::string convert(const std::string& bytes, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1))) {
        throw std::runtime_error("iconv_open");
    }
    // iconv takes a pointer to non-const input, hence the copy.
    std::string in = bytes;
    // Twice the input is enough: a two-byte GBK character takes at most three bytes in UTF-8, and
    // ASCII stays at one.
    std::string out(bytes.size() * 2 + 16, '\0');
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    const std::size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // Closed before the result is looked at, so both ways out release the descriptor.
    iconv_close(cd);
    if (result == static_cast<std::size_t>(-1)) {
        return {};
    }
    out.resize(out.size() - outLeft);
    return out;
}

std::string twoDigits(int v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}

}  // namespace

// A file that cannot be opened reads as the empty string.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string gbkToUtf8(const std::string& bytes) {
    return convert(bytes, "UTF-8", "GBK");
}

std::string utf8ToGbkBytes(const std::string& text) {
    return convert(text, "GBK", "UTF-8");
}

std::vector<LoggedLine> loggedLines(const std::string& path) {
    const std::string text = gbkToUtf8(readBytes(path));
    std::vector<LoggedLine> lines;
    // For empty text find gives npos, and npos + 2 wraps round to 1, past the end, so no lines are
    // returned.
    std::size_t start = text.find("\r\n") + 2;  // past the header
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        const std::string line = text.substr(start, end - start);
        start = end + 2;
        std::vector<std::string> fields;
        std::stringstream split(line);
        for (std::string field; std::getline(split, field, ',');) {
            fields.push_back(field);
        }
        LoggedLine logged;
        // Each of these characters is three bytes in UTF-8, hence the + 3 below. For "06时57分49"
        // hour is 2 and minute is 7, so the minutes are the two bytes from 5 and the seconds start
        // at 10; 6 * 3600 + 57 * 60 + 49 gives 25069. at(0) throws on a blank line.
        const std::size_t hour = fields.at(0).find("时");
        const std::size_t minute = fields[0].find("分");
        const int h = std::stoi(fields[0].substr(0, hour));
        const int m = std::stoi(fields[0].substr(hour + 3, minute - hour - 3));
        const int s = std::stoi(fields[0].substr(minute + 3));
        logged.secondOfDay = h * 3600 + m * 60 + s;
        logged.clock = twoDigits(h) + ":" + twoDigits(m) + ":" + twoDigits(s);
        // Index 1 is the second field; the fields between the values are skipped.
        for (std::size_t i = 1; i < fields.size(); i += 2) {
            logged.values.push_back(fields[i]);
        }
        lines.push_back(logged);
    }
    return lines;
}

}  // namespace pemvora::tools
