/*
 * Turns the CSV logs left in a folder into values the tests can compare. Files are read whole,
 * ordered by write time and cut into lines, while the raw bytes are kept beside them because
 * cutting hides faulty line ends. Line ends are therefore judged on the bytes, and contents on the
 * lines. Each data line must pass a strict check of its fields before it is classed by its
 * readings, and a run of lines can be condensed to one letter each.
 */
#include "daily_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ctime>

#include "process.h"

namespace pemvora::e2e {
namespace fs = std::filesystem;
namespace {

// 时, 分 and 秒 in GBK.
const std::string kHour = "\xCA\xB1";
const std::string kMinute = "\xB7\xD6";
const std::string kSecond = "\xC3\xEB";

// Keeps empty fields, so "a,b," gives "a", "b" and "", and an empty text gives one empty field.
// Both the 13-field count and the dropping of the last piece in readDailyLogs rely on this.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(separator, from);
        fields.push_back(text.substr(from, at - from));
        if (at == std::string::npos) {
            return fields;
        }
        from = at + 1;
    }
}

// Digits up to `unit`, in the range 0..max, from `pos`; advances `pos` past the unit.
bool takeNumber(const std::string& text, std::size_t& pos, const std::string& unit, int max) {
    const std::size_t start = pos;
    int value = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])) != 0) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    const std::size_t digits = pos - start;
    // On failure `pos` stays behind the digits already read, so a caller must give up rather than
    // try again from there.
    if (digits < 1 || digits > 2 || value > max || text.compare(pos, unit.size(), unit) != 0) {
        return false;
    }
    pos += unit.size();
    return true;
}

bool isTimeOfDay(const std::string& field) {
    std::size_t pos = 0;
    // The calls share `pos` and must run in this order; the last test rejects text left over after
    // the seconds.
    return takeNumber(field, pos, kHour, 23) && takeNumber(field, pos, kMinute, 59) &&
           takeNumber(field, pos, kSecond, 59) && pos == field.size();
}

// A total: "0" before the clock first runs, digits with four decimals after.
bool isTotal(const std::string& text) {
    if (text == "0") {
        return true;
    }
    const std::size_t point = text.find('.');
    // For "0.0123" the point is at 1 and the size is 6, so 6 - 1 - 1 = 4 decimals.
    return point != std::string::npos && point > 0 && text.size() - point - 1 == 4 &&
           std::all_of(text.begin(), text.end(), [](char c) {
               return c == '.' || std::isdigit(static_cast<unsigned char>(c)) != 0;
           });
}

}  // namespace

// It has 13 comma-separated fields like a data line, so parseDataLine tells it apart by its first
// field, not by the count.
const std::string kGbkHeader =
    "\xCA\xB1\xBC\xE4(H:M:S),\xB5\xE7\xD1\xB9(V),,\xB5\xE7\xC1\xF7(A),,\xB9\xA6\xC2\xCA(W),,"
    "\xB5\xE7\xD7\xE8(R),,\xCD\xDF\xCA\xB1(Wh),,\xB0\xB2\xCA\xB1(Ah),";

std::vector<DailyLog> readDailyLogs(const fs::path& dir) {
    std::vector<std::pair<fs::file_time_type, DailyLog>> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // The length test comes before the suffix is cut, so that `size() - 4` cannot wrap around
        // and prefix and suffix cannot overlap.
        if (!entry.is_regular_file() || name.rfind("QUMA", 0) != 0 || name.size() < 8 ||
            name.substr(name.size() - 4) != ".csv") {
            continue;
        }
        DailyLog log{entry.path(), readFile(entry.path()), {}};
        if (!log.bytes.empty()) {
            log.lines = split(log.bytes, '\n');
            // An unterminated last line is dropped here as well; only lineEndProblem, given the
            // bytes, reveals it.
            log.lines.pop_back();  // after the last line end
            for (std::string& line : log.lines) {
                if (!line.empty() && line.back() == '\r') {
                    line.pop_back();
                }
            }
        }
        found.emplace_back(entry.last_write_time(), std::move(log));
    }
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<DailyLog> logs;
    for (auto& entry : found) {
        logs.push_back(std::move(entry.second));
    }
    return logs;
}

std::string todaysLogName() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // `tm_year` counts from 1900 and `tm_mon` from 0, so 5 March 2024 gives "QUMA202435.csv".
    return "QUMA" + std::to_string(local.tm_year + 1900) + std::to_string(local.tm_mon + 1) +
           std::to_string(local.tm_mday) + ".csv";
}

// Reports the first fault by position: "a\r\nb\n" gives a bare LF at byte 4. Empty input passes.
std::string lineEndProblem(const std::string& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) {
            return "a bare LF at byte " + std::to_string(i);
        }
        if (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')) {
            return "a bare CR at byte " + std::to_string(i);
        }
    }
    if (!bytes.empty() && bytes.back() != '\n') {
        return "an unterminated last line";
    }
    return {};
}

DataLine parseDataLine(const std::string& line) {
    const std::vector<std::string> f = split(line, ',');
    DataLine data;
    if (f.size() != 13 || !isTimeOfDay(f[0]) || f[2] != "V" || f[4] != "A" || f[6] != "W" ||
        f[8] != "R" || f[10] != "Wh" || f[12] != "Ah" || !isTotal(f[9]) || !isTotal(f[11])) {
        // The totals stay empty here, so std::stod on them throws.
        return data;
    }
    data.wattHours = f[9];
    data.ampHours = f[11];
    // Compared as text, so "12.3450" would be Other; the totals are filled in even then.
    if (f[1] == "12.345" && f[3] == "1.234" && f[5] == "15.234" && f[7] == "10.004") {
        data.reading = Reading::Steady;
    } else if (f[1] == "0" && f[3] == "0" && f[5] == "0" && f[7] == "0") {
        data.reading = Reading::Zero;
    }
    return data;
}

// Position i in the result belongs to `lines[i]`, so callers can use one index for both.
std::string readingPattern(const std::vector<std::string>& lines) {
    std::string pattern;
    for (const std::string& line : lines) {
        switch (parseDataLine(line).reading) {
            case Reading::Steady:
                pattern += 'S';
                break;
            case Reading::Zero:
                pattern += 'Z';
                break;
            case Reading::Other:
                pattern += '?';
                break;
        }
    }
    return pattern;
}

std::vector<std::string> readingsOf(const fs::path& dir) {
    const std::vector<DailyLog> logs = readDailyLogs(dir);
    EXPECT_EQ(logs.size(), 1U) << dir;
    // EXPECT_EQ does not end the function, so an empty folder must be handled before `logs[0]` is
    // used.
    if (logs.empty()) {
        return {};
    }
    EXPECT_EQ(lineEndProblem(logs[0].bytes), "") << logs[0].path;
    EXPECT_EQ(logs[0].lines.at(0), kGbkHeader);
    std::vector<std::string> readings;
    for (std::size_t i = 1; i < logs[0].lines.size(); ++i) {
        const std::string& line = logs[0].lines[i];
        // The leading comma stays in the result; a line without any comma makes substr throw.
        readings.push_back(line.substr(line.find(',')));
    }
    return readings;
}

}  // namespace pemvora::e2e
