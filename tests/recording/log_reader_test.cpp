/*
 * Checks the reading of logs on two levels. LogParser takes bytes in pieces, joins them into
 * lines, gives each record a date and hands records and skipped lines to callbacks; parse and
 * parseInPieces gather these for comparison. readLogs works on files: it finds dates from names or
 * options, applies the time window, reports problems as messages and returns totals. Its fixture
 * keeps the records and messages of the latest read, so a test checks them before it reads again.
 */
#include "recording/log_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "log_files.h"
#include "special_files.h"

namespace pemvora::recording {
namespace {

// What a reader handed over, in a form that compares.
struct Seen {
    std::string date;
    int secondOfDay;
    std::string volts;

    // Lets whole vectors of records be compared in one expectation.
    friend bool operator==(const Seen&, const Seen&) = default;
};

struct Parsed {
    std::vector<Seen> records;
    std::vector<std::int64_t> skippedLines;
};

// `cuts` holds ascending byte positions, and each piece runs from the previous cut to the next.
// With no cuts, everything goes to the parser in one feed.
Parsed parseInPieces(const std::string& bytes, std::vector<Date> dates,
                     const std::vector<std::size_t>& cuts) {
    Parsed parsed;
    LogParser parser(
        std::move(dates),
        [&](const Record& r) {
            // Turns the record's text into a string of its own, so that it can be compared after
            // the callback has returned.
            parsed.records.push_back(
                {isoDate(r.date), r.line.secondOfDay, std::string(r.line.texts[kVoltage])});
            EXPECT_EQ(r.localSecond, localSecond(r.date, r.line.secondOfDay));
        },
        [&](std::int64_t line, LineFault, std::string_view) {
            parsed.skippedLines.push_back(line);
        });
    std::size_t at = 0;
    for (const std::size_t cut : cuts) {
        parser.feed(std::string_view(bytes).substr(at, cut - at));
        at = cut;
    }
    parser.feed(std::string_view(bytes).substr(at));
    // A last line without a line end can be judged only once no more bytes will come. The counters
    // are compared after this call because it may still add a record or a skipped line.
    parser.finish();
    EXPECT_EQ(parser.records(), static_cast<std::int64_t>(parsed.records.size()));
    EXPECT_EQ(parser.skipped(), static_cast<std::int64_t>(parsed.skippedLines.size()));
    return parsed;
}

Parsed parse(const std::string& bytes, std::vector<Date> dates = {{2024, 3, 15}}) {
    return parseInPieces(bytes, std::move(dates), {});
}

// Where the bytes are cut into pieces does not change what is read: at every byte, and a byte
// at a time.
TEST(LogParserTest, ReadsTheSameWhereverThePiecesEnd) {
    const std::string bytes =
        gbkLog({dataLine(10, 0, 0, "1.000"), "not a line", dataLine(10, 0, 1, "2.000")}) +
        gbkLog({dataLine(10, 0, 2, "3.000")}, false).substr(0, 60);
    const Parsed whole = parse(bytes);
    ASSERT_EQ(whole.records.size(), 2U);
    EXPECT_EQ(whole.records[1], (Seen{"2024-03-15", 36'001, "2.000"}));
    EXPECT_EQ(whole.skippedLines, (std::vector<std::int64_t>{3, 5}));  // the last is cut
    // Trying each position also splits the two bytes of a GBK character and separates CR from LF,
    // where a parser that looks at one piece at a time would go wrong.
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
        const Parsed pieces = parseInPieces(bytes, {{2024, 3, 15}}, {cut});
        ASSERT_EQ(pieces.records, whole.records) << "cut at " << cut;
        ASSERT_EQ(pieces.skippedLines, whole.skippedLines) << "cut at " << cut;
    }
    std::vector<std::size_t> everyByte;
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        everyByte.push_back(i);
    }
    EXPECT_EQ(parseInPieces(bytes, {{2024, 3, 15}}, everyByte).records, whole.records);
}

TEST(LogParserTest, MovesToTheSecondDateOfASharedNameWhenTheTimeGoesBackMoreThanAnHour) {
    const std::vector<Date> pair = {{2024, 1, 15}, {2024, 11, 5}};
    struct Case {
        const char* name;
        std::vector<Date> dates;
        int backHour, backMinute, backSecond;  // the time of the third line, after 10:00:01
        const char* thirdDate;
    };
    const Case cases[] = {
        {"back 1 h 0 min 2 s", pair, 9, 0, 0, "2024-11-05"},
        {"back exactly an hour: the clock set back", pair, 9, 0, 1, "2024-01-15"},
        {"later in the day", pair, 18, 0, 0, "2024-01-15"},
        {"a name of one date keeps it", {{2024, 3, 15}}, 3, 0, 0, "2024-03-15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fourth line, at midnight, is at least three hours back in each row. It must be read
        // as a record too, whichever date it is given.
        const Parsed parsed =
            parse(gbkLog({dataLine(10, 0, 0), dataLine(10, 0, 1),
                          dataLine(c.backHour, c.backMinute, c.backSecond), dataLine(0, 0, 0)}),
                  c.dates);
        ASSERT_EQ(parsed.records.size(), 4U);
        EXPECT_EQ(parsed.records[0].date, isoDate(c.dates[0]));
        EXPECT_EQ(parsed.records[2].date, c.thirdDate);
    }
    // There is no third date: once on the second, a line further back stays on it.
    const Parsed twice =
        parse(gbkLog({dataLine(20, 0, 0), dataLine(8, 0, 0), dataLine(1, 0, 0)}), pair);
    // From 20:00 to 8:00 the time goes back 12 hours and the second date begins. The further 7
    // hours back to 1:00 change nothing.
    EXPECT_EQ(twice.records[2].date, "2024-11-05");
}

// Seconds without a line stay missing; nothing is filled in.
TEST(LogParserTest, KeepsGapsAsGaps) {
    const Parsed parsed =
        parse(gbkLog({dataLine(8, 0, 0), dataLine(8, 0, 1), dataLine(9, 30, 0)}, false));
    ASSERT_EQ(parsed.records.size(), 3U);
    // From 8:00:01 to 9:30:00 is 5,400 - 1 seconds.
    EXPECT_EQ(parsed.records[2].secondOfDay - parsed.records[1].secondOfDay, 5399);
}

class ReadLogsTest : public ::testing::Test {
protected:
    // Clears what the last read left, so one test can read several times and see just the latest
    // results.
    ReadTotals read(const std::vector<std::string>& paths, const ReadOptions& options = {}) {
        seen.clear();
        messages.clear();
        return readLogs(
            paths, options,
            [this](const Record& r) {
                seen.push_back({isoDate(r.date), r.line.secondOfDay, std::string(r.line.texts[0])});
            },
            [this](const std::string& m) { messages.push_back(m); });
    }
    // Looks for the text anywhere within a message, so tests can check the telling part without
    // the full wording.
    [[nodiscard]] bool said(const std::string& text) const {
        for (const std::string& m : messages) {
            if (m.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    std::string allMessages() const {
        std::string all;
        for (const std::string& m : messages) {
            all += m + "\n";
        }
        return all;
    }

    // GoogleTest builds a new fixture for each test, so files written by one are never found by
    // another.
    LogDirectory dir;
    std::vector<Seen> seen;
    std::vector<std::string> messages;
};

TEST_F(ReadLogsTest, NamesTheFileOfEachProblemAndReadsTheOthers) {
    const std::string good = dir.write("QUMA2024315.csv", gbkLog({dataLine(1, 2, 3)}));
    const std::string empty = dir.write("QUMA2024316.csv", "");
    const std::string headerOnly = dir.write("QUMA2024317.csv", gbkLog({}));
    const std::string noDate = dir.write("copy of log.csv", gbkLog({dataLine(1, 2, 3)}));
    // The directory bears a valid log name, so the complaint has to come from its kind and not
    // from a missing date.
    ASSERT_TRUE(std::filesystem::create_directory(dir.path("QUMA2024318.csv")));
    struct Case {
        std::string path;
        const char* message;
        bool failed;
    };
    const Case cases[] = {
        {dir.path("QUMA2024319.csv"), ": No such file or directory", true},
        {dir.path("QUMA2024318.csv"), ": is a directory", true},
        {empty, ": empty file", false},
        {headerOnly, ": no data lines", false},
        {noDate, ": the name tells no date", true},
        // What is wrong with the file comes before what is wrong with its name.
        {dir.path("capture.csv"), ": No such file or directory", true},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    for (const std::string& special : notRegularFiles(dir.path("QUMA2024320.csv"))) {
        // These paths are known only at run time, so they are added to a copy of the fixed table.
        all.push_back({special, ": not a regular file", true});
    }
    for (const Case& c : all) {
        SCOPED_TRACE(c.path);
        // The troubled file goes first and the good one second, which proves that reading carries
        // on after a failure.
        const ReadTotals totals = read({c.path, good});
        EXPECT_TRUE(said(c.path + c.message)) << allMessages();
        EXPECT_EQ(totals.filesFailed, c.failed ? 1 : 0);
        // An empty file or one with just a header is reported but still counts as read, hence 2.
        // In both cases the single record comes from the good file, at 1 * 3600 + 2 * 60 + 3 =
        // 3723.
        EXPECT_EQ(totals.filesRead, c.failed ? 1 : 2);
        EXPECT_EQ(totals.records, 1);
        EXPECT_EQ(seen, (std::vector<Seen>{{"2024-03-15", 3723, "12.345"}}));
    }
}

TEST_F(ReadLogsTest, TakesTheNamedDateForTheFirstFileOnly) {
    const std::string noDate = dir.write("bench.csv", gbkLog({dataLine(1, 0, 0)}));
    const std::string shared = dir.write("QUMA2024115.csv", gbkLog({dataLine(2, 0, 0)}));
    ReadOptions options;
    options.firstDate = Date{2024, 11, 5};
    // The option settles which of its two dates the shared name means, and is then used up: the
    // second file has no date in its name and yields no record. Read on its own below, that same
    // file comes first and gets the date.
    read({shared, noDate}, options);
    EXPECT_EQ(seen, (std::vector<Seen>{{"2024-11-05", 7200, "12.345"}}));
    EXPECT_TRUE(said("bench.csv: the name tells no date")) << allMessages();

    read({noDate}, options);
    EXPECT_EQ(seen, (std::vector<Seen>{{"2024-11-05", 3600, "12.345"}}));
}

TEST_F(ReadLogsTest, SaysHowASharedNameWasRead) {
    const std::string shared = dir.write(
        "QUMA2024115.csv", gbkLog({dataLine(23, 0, 0), dataLine(23, 0, 1), dataLine(7, 0, 0)}));
    read({shared});
    ASSERT_EQ(seen.size(), 3U);
    EXPECT_EQ(seen[1].date, "2024-01-15");
    EXPECT_EQ(seen[2].date, "2024-11-05");
    EXPECT_TRUE(said(shared + ": a name of 2024-01-15 and 2024-11-05: lines up to 3 read as "
                              "2024-01-15, the rest as 2024-11-05"))
        << allMessages();
    // A pair whose file holds one day only: the user is told how to name the other.
    const std::string one = dir.write("QUMA2024129.csv", gbkLog({dataLine(8, 0, 0)}));
    // With no jump back in time nothing hints at the second date, so the first is taken and the
    // message offers the other.
    read({one});
    EXPECT_TRUE(said("read as 2024-01-29 (--date 2024-12-09 if it is of that day)"))
        << allMessages();
}

TEST_F(ReadLogsTest, NamesTheFirstSkippedLinesAndCountsTheRest) {
    const std::string path = dir.write(
        "QUMA2024315.csv",
        gbkLog({dataLine(1, 0, 0), "a", "b", dataLine(1, 0, 1), "c", "d", "e"}) + "14时3");
    const ReadTotals totals = read({path});
    EXPECT_EQ(totals.records, 2);
    EXPECT_EQ(totals.skipped, 6);
    EXPECT_TRUE(said(path + ":3: cut short (1 of 13 fields)")) << allMessages();
    EXPECT_TRUE(said(path + ":4: ")) << allMessages();
    EXPECT_TRUE(said(path + ":6: ")) << allMessages();
    EXPECT_FALSE(said(path + ":7: ")) << allMessages();
    EXPECT_TRUE(said(path + ": 3 more lines skipped")) << allMessages();
}

TEST_F(ReadLogsTest, KeepsTheTimesOfDayInTheWindow) {
    const std::string path = dir.write(
        "QUMA2024315.csv", gbkLog({dataLine(0, 30, 0), dataLine(8, 0, 0), dataLine(12, 0, 0),
                                   dataLine(12, 0, 1), dataLine(23, 0, 0)}));
    struct Case {
        const char* name;
        TimeWindow window;
        std::vector<int> hours;
    };
    // A window whose start is later than its end wraps past midnight: 22:00 to 8:00 keeps 0:30,
    // 8:00 and 23:00, in the order of the file. The two records at hour 12 differ by one second,
    // so the morning row shows that 12:00:00 is kept and 12:00:01 is not.
    const Case cases[] = {
        {"all day", {}, {0, 8, 12, 12, 23}},
        {"morning, both ends inclusive", {8 * 3600, 12 * 3600}, {8, 12}},
        {"the night, past midnight", {22 * 3600, 8 * 3600}, {0, 8, 23}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadOptions options;
        options.window = c.window;
        const ReadTotals totals = read({path}, options);
        std::vector<int> hours;
        for (const Seen& s : seen) {
            hours.push_back(s.secondOfDay / 3600);
        }
        EXPECT_EQ(hours, c.hours);
        EXPECT_EQ(totals.records, static_cast<std::int64_t>(c.hours.size()));
        // Records outside the window are left out of both totals; `skipped` counts unreadable
        // lines alone.
        EXPECT_EQ(totals.skipped, 0);
    }
}

}  // namespace
}  // namespace pemvora::recording
