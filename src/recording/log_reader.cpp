/*
 * Reads daily logs from disk and turns them into dated records, with a message for each problem.
 * readLogs passes the paths one by one to a FileReader, which settles the possible dates from the
 * name, opens the file and feeds its chunks to a fresh LogParser. The parser rebuilds lines across
 * chunks, gives each data line its date and calls back into the FileReader, which applies the time
 * window and limits the messages. finish must follow the last feed. A file that fails is counted,
 * and the next one is still read.
 */
#include "recording/log_reader.h"

#include <utility>

#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/path_text.h"
#include "platform/sequential_file.h"
#include "recording/log_name.h"

namespace pemvora::recording {
namespace {

// A backward step of the time of day larger than this starts the second date of a shared name.
constexpr int kDateChangeSeconds = 3600;
// A line may straddle two chunks; LogParser joins it, so the size does not change the records.
constexpr std::size_t kReadChunk = std::size_t{256} * 1024;

// The file's own name: after the last '/' (or '\\' on Windows).
std::string fileNameOf(const std::string& path) {
    return platform::textOf(platform::pathOf(path).filename());
}

std::string lineText(std::int64_t number) {
    return platform::intToText(number);
}

// Holds references only, so the options, callbacks and totals must outlive it, as they do within
// readLogs.
class FileReader {
public:
    FileReader(const ReadOptions& options, const RecordSink& onRecord,
               const std::function<void(const std::string&)>& onMessage, ReadTotals& totals)
        : options_(options), onRecord_(onRecord), onMessage_(onMessage), totals_(totals) {}

    void read(const std::string& path, bool first) {
        std::vector<Date> dates = datesOfLogName(fileNameOf(path));
        if (first && options_.firstDate) {
            // A named date keeps the second date of a pair only when it is the pair's first.
            const bool pairStart = dates.size() == 2 && dates[0] == *options_.firstDate;
            // For QUMA2024115.csv, a given 15 January keeps both dates, while 5 November leaves
            // just that one.
            dates = pairStart ? dates : std::vector<Date>{*options_.firstDate};
        }
        // Opened without waiting, so that a FIFO cannot hold the reader until a writer comes;
        // only a regular file is read.
        platform::SequentialFile file(path);
        // Failures to open are told before a missing date, so that a wrong path is not answered
        // with advice about the name.
        if (file.error() == std::errc::is_a_directory) {
            fail(path + ": is a directory, not a daily log");
            return;
        }
        if (file.error() == platform::FileFault::NotARegularFile) {
            fail(path + ": not a regular file, not a daily log");
            return;
        }
        if (file.error()) {
            fail(path + ": " + file.error().message());
            return;
        }
        if (dates.empty()) {
            fail(path +
                 ": the name tells no date (the monitor names its logs "
                 "QUMA<year><month><day>.csv); name it with --date YYYY-MM-DD");
            return;
        }

        int named = 0;
        std::int64_t unnamed = 0;
        LogParser parser(
            dates,
            [this](const Record& record) {
                // The window is applied outside the parser, so lines beyond it still count in
                // parser.records() and still take part in finding the change of date.
                if (options_.window.contains(record.line.secondOfDay)) {
                    ++totals_.records;
                    onRecord_(record);
                }
            },
            [&](std::int64_t number, LineFault fault, std::string_view bytes) {
                if (named < options_.namedSkipsPerFile) {
                    ++named;
                    onMessage_(path + ":" + lineText(number) + ": " + describeFault(fault, bytes));
                } else {
                    ++unnamed;
                }
            });
        std::string buffer(kReadChunk, '\0');
        for (;;) {
            const std::size_t got = file.read(buffer.data(), buffer.size());
            if (file.error()) {
                // What came before the failure stands: records stay handed over, and a held start
                // of a line is read as unterminated. The line number then tells how far the
                // reading got, and the file counts as failed, not read.
                parser.finish();
                fail(path + ":" + lineText(parser.lines()) + ": " + file.error().message());
                totals_.skipped += parser.skipped();
                return;
            }
            if (got == 0) {
                break;
            }
            parser.feed(std::string_view(buffer.data(), got));
        }
        parser.finish();
        ++totals_.filesRead;
        totals_.skipped += parser.skipped();
        if (unnamed > 0) {
            onMessage_(path + ": " + lineText(unnamed) + " more lines skipped");
        }
        // A file with a header alone has one line and no records, so it gets the second message.
        // One whose data lies wholly outside the window gets neither.
        if (parser.lines() == 0) {
            onMessage_(path + ": empty file");
        } else if (parser.records() == 0) {
            onMessage_(path + ": no data lines");
        }
        if (dates.size() == 2) {
            const std::string pair = isoDate(dates[0]) + " and " + isoDate(dates[1]);
            // secondDateFrom() is the first line of the second date: 500 gives "lines up to 499",
            // and 0 means that the date never changed.
            onMessage_(parser.secondDateFrom() > 0
                           ? path + ": a name of " + pair + ": lines up to " +
                                 lineText(parser.secondDateFrom() - 1) + " read as " +
                                 isoDate(dates[0]) + ", the rest as " + isoDate(dates[1])
                           : path + ": a name of " + pair + ": read as " + isoDate(dates[0]) +
                                 " (--date " + isoDate(dates[1]) + " if it is of that day)");
        }
    }

private:
    void fail(const std::string& message) {
        ++totals_.filesFailed;
        onMessage_(message);
    }

    const ReadOptions& options_;
    const RecordSink& onRecord_;
    const std::function<void(const std::string&)>& onMessage_;
    ReadTotals& totals_;
};

}  // namespace

LogParser::LogParser(std::vector<Date> dates, RecordSink onRecord, SkipSink onSkip)
    : dates_(std::move(dates)), onRecord_(std::move(onRecord)), onSkip_(std::move(onSkip)) {
    // readLine takes dates_[dateIndex_] unchecked, so there must be at least one date.
    if (dates_.empty()) {
        dates_.push_back(Date{});
    }
}

// A line that lies whole within `bytes` is read in place; only one broken across calls is copied
// into pending_.
void LogParser::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        if (end == std::string_view::npos) {
            // Keep at most one byte past the longest line: enough to know it is too long.
            const std::size_t room =
                pending_.size() <= kLongestLine + 1 ? kLongestLine + 1 - pending_.size() : 0;
            // pending_ never grows beyond 1025 bytes, so input without any LF cannot fill the
            // memory.
            pending_.append(piece.substr(0, room));
            pendingOverlong_ = pendingOverlong_ || piece.size() > room;
            return;
        }
        if (pending_.empty() && !pendingOverlong_) {
            readLine(piece, false);
        } else {
            const std::size_t room =
                pending_.size() <= kLongestLine + 1 ? kLongestLine + 1 - pending_.size() : 0;
            pending_.append(piece.substr(0, room));
            readLine(pending_, false);
            pending_.clear();
            pendingOverlong_ = false;
        }
        bytes.remove_prefix(end + 1);
    }
}

// After a final LF nothing is pending, so no extra empty line is counted, and a second call does
// nothing.
void LogParser::finish() {
    if (!pending_.empty() || pendingOverlong_) {
        readLine(pending_, true);
        pending_.clear();
        pendingOverlong_ = false;
    }
}

// Every line advances the number, so messages match the file, but the header counts neither as a
// record nor as skipped. A blank line has one field and is skipped as CutShort.
void LogParser::readLine(std::string_view bytes, bool unterminated) {
    ++lineNumber_;
    Record record;
    const LineFault fault = readLogLine(bytes, unterminated, record.line);
    if (fault == LineFault::Header) {
        return;
    }
    if (fault != LineFault::None) {
        ++skipped_;
        onSkip_(lineNumber_, fault, bytes.substr(0, kLongestLine));
        return;
    }
    const int second = record.line.secondOfDay;
    // Compared with the last data line: from 23:50 (85800) to 0:10 (600) is below 85800 - 3600, so
    // the second date begins. From 2:59:59 (10799) to 2:00:00 (7200) is not below 7199, so the
    // date stays. The index stops at the last date.
    if (lastSecond_ && dateIndex_ + 1 < dates_.size() &&
        second < *lastSecond_ - kDateChangeSeconds) {
        ++dateIndex_;
        secondDateFrom_ = lineNumber_;
    }
    lastSecond_ = second;
    record.date = dates_[dateIndex_];
    record.localSecond = localSecond(record.date, second);
    ++records_;
    onRecord_(record);
}

ReadTotals readLogs(std::span<const std::string> paths, const ReadOptions& options,
                    const RecordSink& onRecord,
                    const std::function<void(const std::string&)>& onMessage) {
    ReadTotals totals;
    FileReader reader(options, onRecord, onMessage, totals);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Calling an empty std::function would throw, so an unset callback is passed over.
        if (options.onFile) {
            options.onFile(i, paths.size(), paths[i]);
        }
        reader.read(paths[i], i == 0);
    }
    return totals;
}

}  // namespace pemvora::recording
