/*
 * Runs the export command in-process on a recorded GBK log and on files built from it, then reads
 * the CSV output back with csvRows. The checks cover the timestamps, whose date comes from the
 * file's name or from --date, the kept time range, the messages for bad inputs and the exit codes.
 * The fixture sets TZ to Asia/Shanghai for each test, which the expected +08:00 offsets depend on,
 * and restores it afterwards. Files a test makes go into the fixture's temporary directory.
 */
#include "tools/export_command.h"
#include "command_outcome.h"
#include "recorded_log.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/temp_directory.h"

namespace pemvora::tools {
namespace {

Outcome exportLogs(const std::vector<std::string>& args) {
    return capture([&](std::FILE* out, std::FILE* err) { return runExport(args, out, err); });
}

// Splits at each CR LF and then at each comma, with no notion of quotes, so it suits fields
// without commas. An unfinished last row fails the test and is left out.
std::vector<std::vector<std::string>> csvRows(const std::string& csv) {
    std::vector<std::vector<std::string>> rows;
    std::size_t start = 0;
    while (start < csv.size()) {
        const std::size_t end = csv.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a row without CR LF";
            break;
        }
        std::vector<std::string> fields;
        std::string field;
        // getline yields no field after a final comma, so one more is added: "a," becomes "a,,"
        // and gives a and an empty field, which keeps an empty last column.
        std::stringstream split(csv.substr(start, end - start) + ",");
        while (std::getline(split, field, ',')) {
            fields.push_back(field);
        }
        rows.push_back(fields);
        start = end + 2;
    }
    return rows;
}

class ExportCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        // Copied at once, because setenv may invalidate the pointer getenv returned; nullopt
        // records that TZ was unset, which is not the same as empty.
        savedZone_ = zone != nullptr ? std::optional<std::string>(zone) : std::nullopt;
        setenv("TZ", "Asia/Shanghai", 1);
        // The C library keeps its own idea of the zone, and tzset makes it read TZ again.
        tzset();
    }
    void TearDown() override {
        if (savedZone_) {
            setenv("TZ", savedZone_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

    const testing::TempDirectory dir;

private:
    std::optional<std::string> savedZone_;
};

// Ten minutes of the ramp meter logged by `pemvora log --record`: a row for each second, the
// log's own texts, dated by the file's name, at China's offset from UTC.
TEST_F(ExportCommandTest, GivesEveryLineOfTheRecordingWithItsDate) {
    const std::vector<LoggedLine> logged = loggedLines(kRecordedLog);
    const Outcome run = exportLogs({kRecordedLog});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto rows = csvRows(run.out);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], (std::vector<std::string>{"time", "voltage_V", "current_A", "power_W",
                                                 "resistance_ohm", "energy_Wh", "charge_Ah"}));
    ASSERT_NEAR(static_cast<double>(rows.size() - 1), 600, 2);
    // The loop indexes rows by the log's lines, so the counts must agree first; the -1 leaves out
    // the header.
    ASSERT_EQ(rows.size() - 1, logged.size());
    for (std::size_t i = 0; i < logged.size(); ++i) {
        const std::vector<std::string>& row = rows[i + 1];
        ASSERT_EQ(row.size(), 7U) << i;
        EXPECT_EQ(row[0], "2026-12-22T" + logged[i].clock + "+08:00");
        // An overload has no number, so its CSV field is empty; other values keep the log's own
        // text, digit for digit.
        for (std::size_t q = 0; q < 6; ++q) {
            EXPECT_EQ(row[q + 1], logged[i].values[q] == "-OVLD-" ? "" : logged[i].values[q])
                << "row " << i << " field " << q;
        }
    }
    EXPECT_NE(run.err.find("599 rows, 0 lines skipped"), std::string::npos) << run.err;
}

// The recording copied under a name of two dates, with a second recording three hours earlier
// in the day appended, as the monitor would append on 5 November to the file of 15 January.
TEST_F(ExportCommandTest, DatesASharedNameByItsTwoDays) {
    const std::string log = readBytes(kRecordedLog);
    std::string later = gbkToUtf8(log.substr(log.find("\r\n") + 2));
    // Moves to the byte after each CR LF, so the text must end in one. The hour has a single digit
    // throughout (06:57:49 plus ten minutes stays below 10), so taking 3 from that one byte is
    // enough.
    for (std::size_t at = 0; at < later.size(); at = later.find("\r\n", at) + 2) {
        later.replace(at, 1, std::string(1, static_cast<char>(later[at] - 3)));  // 6时 -> 3时
    }
    const std::string shared = dir.path("QUMA2024115.csv");
    writeBytes(shared, log + utf8ToGbkBytes(later));

    const Outcome run = exportLogs({shared});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto rows = csvRows(run.out);
    // One header and two runs of 599 rows: rows 1 to 599 are the first day, and row 600 starts the
    // second, where the clock jumps back from past 7 to 3:57.
    ASSERT_EQ(rows.size(), 1 + 2 * 599U);
    EXPECT_EQ(rows[1][0], "2024-01-15T06:57:49+08:00");
    EXPECT_EQ(rows[599][0].substr(0, 11), "2024-01-15T");
    EXPECT_EQ(rows[600][0], "2024-11-05T03:57:49+08:00");
    EXPECT_EQ(rows.back()[0].substr(0, 11), "2024-11-05T");
    EXPECT_NE(run.err.find("2024-01-15 and 2024-11-05"), std::string::npos) << run.err;

    // A date given by --date holds for the whole file, so the jump back in time no longer changes
    // the day.
    const Outcome named = exportLogs({shared, "--date", "2024-11-05"});
    const auto namedRows = csvRows(named.out);
    ASSERT_EQ(namedRows.size(), rows.size());
    EXPECT_EQ(namedRows[1][0], "2024-11-05T06:57:49+08:00");
    EXPECT_EQ(namedRows[600][0], "2024-11-05T03:57:49+08:00");
}

TEST_F(ExportCommandTest, KeepsTheTimesOfDayAskedFor) {
    const Outcome run = exportLogs({kRecordedLog, "--from", "07:00", "--to", "07:01:30"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto rows = csvRows(run.out);
    // Both ends are included: 07:00:00 to 07:01:30 is 90 seconds, hence 91 rows.
    ASSERT_EQ(rows.size(), 1 + 91U);
    EXPECT_EQ(rows[1][0], "2026-12-22T07:00:00+08:00");
    EXPECT_EQ(rows.back()[0], "2026-12-22T07:01:30+08:00");
}

// Each bad input is named with its file (and line), and the exit code is 1 only when nothing
// could be read at all.
TEST_F(ExportCommandTest, NamesBadInputsAndFailsOnlyWhenNothingWasRead) {
    const std::string log = readBytes(kRecordedLog);
    const std::string empty = dir.path("QUMA20261223.csv");
    writeBytes(empty, "");
    std::string noise;
    std::uint32_t x = 12345;
    for (int i = 0; i < 20'000; ++i) {
        // A fixed seed and unsigned arithmetic modulo 2^32 give the same bytes in each run; the
        // top 8 bits of x become the byte.
        x = x * 1'103'515'245U + 12'345U;
        noise.push_back(static_cast<char>(x >> 24U));
    }
    const std::string random = dir.path("QUMA20261224.csv");
    writeBytes(random, noise);
    const std::string utf8 = dir.path("QUMA20261225.csv");
    writeBytes(utf8, gbkToUtf8(log));
    // A disk that filled up: the file ends inside line 301.
    const std::string cut = dir.path("QUMA20261226.csv");
    std::size_t end = 0;
    for (int line = 0; line < 300; ++line) {
        end = log.find("\r\n", end) + 2;
    }
    writeBytes(cut, log.substr(0, end + 40));
    const std::string folder = dir.path("QUMA20261227.csv");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string missing = dir.path("QUMA20261228.csv");

    struct Case {
        const char* name;
        std::vector<std::string> files;
        int status;
        std::vector<std::string> messages;
        std::size_t rows;
    };
    // One file with readable rows is enough for status 0, even if others failed.
    const Case cases[] = {
        {"missing", {missing}, 1, {missing + ": No such file or directory"}, 0},
        {"a directory", {folder}, 1, {folder + ": is a directory"}, 0},
        {"empty", {empty}, 1, {empty + ": empty file", "no data lines were read"}, 0},
        {"random bytes", {random}, 1, {random + ":1: ", random + ": no data lines"}, 0},
        {"UTF-8", {utf8}, 1, {utf8 + ":1: UTF-8 text", utf8 + ":2: UTF-8 text"}, 0},
        {"cut by a full disk",
         {cut},
         0,
         {cut + ":301: cut short", "299 rows, 1 lines skipped"},
         299},
        {"a good file after bad ones", {missing, folder, kRecordedLog}, 0, {"599 rows"}, 599},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = exportLogs(c.files);
        EXPECT_EQ(run.status, c.status);
        for (const std::string& message : c.messages) {
            EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        }
        // The header is written even when no row is, so a failed read still leaves one CSV row.
        EXPECT_EQ(csvRows(run.out).size(), 1 + c.rows);
    }
}

TEST_F(ExportCommandTest, RefusesBadCommandLinesWithExitCode2) {
    struct Case {
        std::vector<std::string> args;
        const char* complaint;
    };
    const Case cases[] = {
        {{}, "missing FILE"},
        {{"a.csv", "--from"}, "missing value after --from"},
        {{"a.csv", "--from", "25:00"}, "--from needs a time of day"},
        {{"a.csv", "--to", "7"}, "--to needs a time of day"},
        {{"a.csv", "--date", "2024-02-30"}, "--date needs a date"},
        {{"a.csv", "--size", "10x10"}, "unknown option '--size'"},
        {{"a.csv", "--from", "07:00", "--from", "08:00"}, "--from was given twice"},
        {{"--date", "2024-01-15", "a.csv", "--date", "2024-11-05"}, "--date was given twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.complaint);
        const Outcome run = exportLogs(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.complaint), std::string::npos) << run.err;
        // Unlike a file that cannot be read, a bad command line leaves the output without even the
        // header.
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
}  // namespace pemvora::tools
