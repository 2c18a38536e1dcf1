#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pemvora::e2e {

// One daily log file as the programs left it.
struct DailyLog {
    std::filesystem::path path;
    std::string bytes;
    std::vector<std::string> lines;  // split at CR LF, without them
};

// Every QUMA*.csv in `dir`, the file written last at the end (two files when the date
// changed during the run).
std::vector<DailyLog> readDailyLogs(const std::filesystem::path& dir);

// "QUMA" + year + month + day + ".csv" of today's local date, without zero padding.
std::string todaysLogName();

// Empty when every line of `bytes` ends in CR LF (no bare LF or CR, none unterminated);
// otherwise what is wrong.
std::string lineEndProblem(const std::string& bytes);

// The data lines of the one daily log in `dir`, each without its first field, the time of day,
// for comparing two runs of one capture; the header and line ends checked (a test failure) on
// the way.
std::vector<std::string> readingsOf(const std::filesystem::path& dir);

// The header line in GBK, as bytes.
extern const std::string kGbkHeader;

enum class Reading {
    Steady,  // 12.345 V, 1.234 A, 15.234 W, 10.004 R: the virtual meter's steady scenario
    Zero,    // all four readings "0": the watchdog's or the closed port's
    Other,
};

// A data line: the time of day in GBK (H时M分S秒), the four readings and the totals, each
// followed by its unit, 13 fields. Other for anything else, the header included.
struct DataLine {
    Reading reading = Reading::Other;
    std::string wattHours;
    std::string ampHours;
};
DataLine parseDataLine(const std::string& line);

// The readings of `lines` as one string of 'S', 'Z' and '?', one letter a line.
std::string readingPattern(const std::vector<std::string>& lines);

}  // namespace pemvora::e2e
