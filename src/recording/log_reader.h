#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "recording/calendar.h"
#include "recording/log_line.h"

namespace pemvora::recording {

// One data line of a daily log with the date it belongs to.
struct Record {
    Date date;
    std::int64_t localSecond = 0;  // see localSecond() in calendar.h
    LogLine line;                  // its texts live only as long as the call that hands it over
};

using RecordSink = std::function<void(const Record&)>;

// Reads the bytes of one daily log, in pieces of any size, and hands over its data lines in file
// order. Lines that are not data lines are skipped and counted; the header is passed over.
class LogParser {
public:
    // A line that was skipped: its number (from 1), why, and its bytes (at most kLongestLine).
    using SkipSink = std::function<void(std::int64_t lineNumber, LineFault, std::string_view)>;

    // `dates` are the dates the file may hold, earliest first (see datesOfLogName): lines are
    // of the first date until the time of day goes back by more than an hour, which can only
    // mean that the monitor went on writing into the same file on the second date. A backward
    // step of an hour or less (the clock set back in autumn) keeps the date. Without dates the
    // lines count as of 1 January 1970.
    LogParser(std::vector<Date> dates, RecordSink onRecord, SkipSink onSkip);

    void feed(std::string_view bytes);
    // The end of the file: a last line without line end is read now.
    void finish();

    [[nodiscard]] std::int64_t lines() const { return lineNumber_; }
    [[nodiscard]] std::int64_t records() const { return records_; }
    [[nodiscard]] std::int64_t skipped() const { return skipped_; }
    // The line from which the second date of a shared name was taken; 0 when it never was.
    [[nodiscard]] std::int64_t secondDateFrom() const { return secondDateFrom_; }

private:
    void readLine(std::string_view bytes, bool unterminated);

    std::vector<Date> dates_;
    RecordSink onRecord_;
    SkipSink onSkip_;
    std::string pending_;  // the start of a line whose end has not come yet
    bool pendingOverlong_ = false;
    std::size_t dateIndex_ = 0;
    std::optional<int> lastSecond_;
    std::int64_t lineNumber_ = 0;
    std::int64_t records_ = 0;
    std::int64_t skipped_ = 0;
    std::int64_t secondDateFrom_ = 0;
};

// Times of day from `from` to `to` inclusive, each day; past midnight when `from` > `to`
// (22:00 to 06:00 is the night).
struct TimeWindow {
    int from = 0;
    int to = kSecondsPerDay - 1;

    [[nodiscard]] bool contains(int secondOfDay) const {
        return from <= to ? secondOfDay >= from && secondOfDay <= to
                          : secondOfDay >= from || secondOfDay <= to;
    }
};

struct ReadOptions {
    // The date of the first line of the first file, for a file whose name gives none or gives
    // the wrong one of a pair.
    std::optional<Date> firstDate;
    TimeWindow window;
    // How many skipped lines of one file are named one by one; the rest are counted.
    int namedSkipsPerFile = 3;
    // Told before each file is read: its place from 0 among how many, and its path (for a
    // progress line).
    std::function<void(std::size_t index, std::size_t count, const std::string& path)> onFile;
};

struct ReadTotals {
    int filesRead = 0;         // files that could be opened and read to the end
    int filesFailed = 0;       // missing, unreadable, a directory, no date
    std::int64_t records = 0;  // data lines handed over (inside the window)
    std::int64_t skipped = 0;  // lines that were not data lines
};

// Reads the daily logs at `paths` in turn and hands each data line within the window to
// `onRecord`. Every problem goes to `onMessage` as a line of text that names the file and, for a
// line, its number ("QUMA2024315.csv:12: cut short (7 of 13 fields)"). Never throws on input.
ReadTotals readLogs(std::span<const std::string> paths, const ReadOptions& options,
                    const RecordSink& onRecord,
                    const std::function<void(const std::string&)>& onMessage);

}  // namespace pemvora::recording
