// A battery's discharge measured without anyone watching: `pemvora log --stop-when` against the
// virtual meter's falling cell.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <chrono>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "daily_log.h"
#include "scene.h"

namespace pemvora::e2e {
namespace {

using namespace std::chrono_literals;

// The fields of a data line that the test reads.
struct CellLine {
    int secondOfDay = 0;
    double volts = 0;
    double amps = 0;
    std::string wattHours;
    std::string ampHours;
};

std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    for (std::size_t comma = line.find(','); comma != std::string::npos;
         from = comma + 1, comma = line.find(',', from)) {
        fields.push_back(line.substr(from, comma - from));
    }
    fields.push_back(line.substr(from));
    return fields;
}

// "14时30分5秒" in GBK: the three numbers between the non-digit bytes.
int secondOfDay(const std::string& time) {
    std::vector<int> numbers;
    int number = -1;  // none yet
    for (const char c : time + "x") {
        if (c >= '0' && c <= '9') {
            number = (number < 0 ? 0 : number * 10) + (c - '0');
        } else if (number >= 0) {
            numbers.push_back(number);
            number = -1;
        }
    }
    EXPECT_EQ(numbers.size(), 3U) << time;
    return numbers.size() == 3 ? numbers[0] * 3600 + numbers[1] * 60 + numbers[2] : -1;
}

std::vector<CellLine> cellLines(const std::vector<std::string>& lines) {
    std::vector<CellLine> cells;
    for (const std::string& line : lines) {
        const std::vector<std::string> f = fieldsOf(line);
        if (f.size() != 13) {
            ADD_FAILURE() << "not a data line: " << line;
            continue;
        }
        cells.push_back(CellLine{.secondOfDay = secondOfDay(f[0]),
                                 .volts = std::stod(f[1]),
                                 .amps = std::stod(f[3]),
                                 .wattHours = f[9],
                                 .ampHours = f[11]});
    }
    return cells;
}

// "2024-03-15 14:30:05" as a second of the day.
int secondOfDayOf(const QString& dateTime) {
    const QStringList parts = dateTime.section(' ', 1).split(':');
    return parts.size() == 3 ? parts[0].toInt() * 3600 + parts[1].toInt() * 60 + parts[2].toInt()
                             : -1;
}

struct Discharge {
    Finished log;
    QJsonObject summary;
    std::vector<CellLine> lines;
};

// The virtual cell discharged into `pemvora log ARGS`, with the daily log started beforehand
// (its header in place), so that the first tick writes a line too.
std::optional<Discharge> discharge(const Scene& scene, std::vector<std::string> args) {
    const auto sim = scene.startSim(1, "discharge");
    {
        std::ofstream header(scene.dir() / todaysLogName(), std::ios::binary);
        header << kGbkHeader << "\r\n";
    }
    const std::filesystem::path summaryFile = scene.dir() / "s.json";
    std::vector<std::string> command{"log",         "--port",      "1",
                                     "--record",    "--summary",   summaryFile.string(),
                                     "--stop-when", "V<3.0 for 5s"};
    command.insert(command.end(), args.begin(), args.end());
    Discharge run{.log = runToEnd(scene.start(command), 60s), .summary = {}, .lines = {}};
    const std::vector<DailyLog> logs = readDailyLogs(scene.dir());
    if (logs.size() != 1) {
        return std::nullopt;  // the date changed during the run
    }
    EXPECT_EQ(lineEndProblem(logs.front().bytes), "");
    run.lines = cellLines({logs.front().lines.begin() + 1, logs.front().lines.end()});
    run.summary =
        QJsonDocument::fromJson(QByteArray::fromStdString(readFile(summaryFile))).object();
    return run;
}

// The line of the tick at which 'V<3.0' had held for 5 s: five lines after the first of the
// lines below 3.0 that stay below it. Lines before the cell's first frame, on a busy machine,
// read 0 V and are below 3.0 too, but do not stay below it.
std::size_t holdReachedAt(const std::vector<CellLine>& lines) {
    std::size_t first = lines.size();
    while (first > 0 && lines[first - 1].volts < 3.0) {
        --first;
    }
    return first + 5;
}

TEST(E2eClockConditionsTest, TheCutOffStopsTheClockAndEndsTheRunWithItsTotals) {
    const Scene scene;
    const std::optional<Discharge> run = discharge(scene, {"--stopwatch", "--for", "40"});
    if (!run) {
        GTEST_SKIP() << "the date changed during the run";
    }
    ASSERT_EQ(run->log.status, 0) << run->log.err;
    EXPECT_NE(run->log.err.find("pemvora log: clock stopped at "), std::string::npos)
        << run->log.err;
    const QJsonObject& summary = run->summary;
    EXPECT_EQ(summary["ended_by"].toString(), "--stop-when");
    const QJsonObject clock = summary["clock"].toObject();
    EXPECT_EQ(clock["stop_reason"].toString(), "V<3.0 for 5s");
    EXPECT_EQ(clock["started"]["seconds"].toInt(), 0);

    const std::vector<CellLine>& lines = run->lines;
    const std::size_t reached = holdReachedAt(lines);
    ASSERT_LT(reached, lines.size()) << "the run ended before the hold time was reached";
    const int stoppedAt = secondOfDayOf(clock["stopped"]["time"].toString());
    // Within a tick of the moment the hold time is reached; the run's last line is that tick's.
    EXPECT_LE(std::abs(stoppedAt - lines[reached].secondOfDay), 1)
        << "stopped at second " << stoppedAt << ", the hold time reached at "
        << lines[reached].secondOfDay;
    EXPECT_LE(lines.size() - reached, 2U) << "the run ended soon after the stop";
    EXPECT_LT(clock["stopped"]["seconds"].toInt(), 40);

    // The totals at the stop are those of the last line logged, and the sums of the lines'
    // readings, second by second, within one second's worth (the clock's tick may fall on
    // either side of the log's within a second).
    const CellLine& last = lines.back();
    EXPECT_EQ(clock["watt_hours"].toDouble(), std::stod(last.wattHours));
    EXPECT_EQ(clock["amp_hours"].toDouble(), std::stod(last.ampHours));
    double wattSeconds = 0;
    double ampSeconds = 0;
    for (const CellLine& line : lines) {
        wattSeconds += line.volts * line.amps;
        ampSeconds += line.amps;
    }
    EXPECT_NEAR(clock["watt_hours"].toDouble(), wattSeconds / 3600, 3.3 * 0.5 / 3600 + 0.0001);
    EXPECT_NEAR(clock["amp_hours"].toDouble(), ampSeconds / 3600, 0.5 / 3600 + 0.0001);
    EXPECT_EQ(clock["max_current"].toDouble(), 0.5);
    EXPECT_LT(clock["min_voltage"].toDouble(), 3.0);
    EXPECT_GE(clock["min_voltage"].toDouble(), last.volts);
}

TEST(E2eClockConditionsTest, WithKeepLoggingTheLogGoesOnAndTheTotalsStandStill) {
    const Scene scene;
    const std::optional<Discharge> run =
        discharge(scene, {"--stopwatch", "--keep-logging", "--for", "18"});
    if (!run) {
        GTEST_SKIP() << "the date changed during the run";
    }
    ASSERT_EQ(run->log.status, 0) << run->log.err;
    EXPECT_EQ(run->summary["ended_by"].toString(), "--for");
    const QJsonObject clock = run->summary["clock"].toObject();
    EXPECT_EQ(clock["stop_reason"].toString(), "V<3.0 for 5s");

    const std::vector<CellLine>& lines = run->lines;
    const std::size_t reached = holdReachedAt(lines);
    ASSERT_LT(reached + 3, lines.size()) << "the log must go on after the stop";
    // From the line of the stop on, the totals stand still while the readings go on.
    for (std::size_t i = reached + 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].wattHours, lines[reached].wattHours) << i;
        EXPECT_EQ(lines[i].ampHours, lines[reached].ampHours) << i;
    }
    EXPECT_EQ(clock["watt_hours"].toDouble(), std::stod(lines.back().wattHours));
    EXPECT_EQ(run->summary["watt_hours"].toDouble(), clock["watt_hours"].toDouble());
}

}  // namespace
}  // namespace pemvora::e2e
