// Alarms on a cell that nobody watches: `pemvora log --alarm` against the virtual meter's
// falling cell, with a program run at each raise and clear.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "daily_log.h"
#include "scene.h"

namespace pemvora::e2e {
namespace {

using namespace std::chrono_literals;

std::string lineWith(const std::string& text, const std::string& start) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(start)) {
            return line;
        }
    }
    return {};
}

// The discharge starts at 3.3 V and falls 0.05 V a second to 2.5 V: "full" is raised on the first
// fresh tick (a logger that starts up to 8 s after the meter still finds the cell above 2.9 V)
// and cleared at 2.871 V (1 % below its limit), some 9 s in; "low" is raised 2 s after the cell
// falls under 2.7 V, some 14 s in, and still raised at the end; "fuse" never.
TEST(E2eAlarmsTest, TheDischargeRaisesAndClearsItsAlarmsAndRunsTheProgram) {
    const Scene scene;
    const auto sim = scene.startSim(1, "discharge");
    const std::filesystem::path out = scene.dir() / "alarm-out";
    std::filesystem::create_directory(out);
    const std::filesystem::path script = scene.dir() / "alarm.sh";
    std::ofstream(script)
        << "#!/bin/sh\n"
           "env | grep '^PEMVORA_' | sort > \"$1/$PEMVORA_ALARM-$PEMVORA_STATE\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const std::filesystem::path summaryFile = scene.dir() / "s.json";
    const Finished log =
        runToEnd(scene.start({"log", "--port", "1", "--for", "20", "--summary",
                              summaryFile.string(), "--alarm", "full=V>2.9", "--alarm",
                              "low=V<2.7 for 2s", "--alarm", "fuse=A>1 clear A<0.9", "--alarm-exec",
                              script.string(), "--alarm-arg", out.string()}),
                 60s);
    ASSERT_EQ(log.status, 0) << log.err;

    const std::string raisedFull = lineWith(log.err, "pemvora log: alarm full raised at ");
    EXPECT_TRUE(raisedFull.ends_with(" V")) << log.err;
    const std::string clearedFull = lineWith(log.err, "pemvora log: alarm full cleared at ");
    EXPECT_NE(clearedFull.find(" V after "), std::string::npos) << log.err;
    EXPECT_TRUE(clearedFull.ends_with(" s")) << log.err;
    EXPECT_NE(lineWith(log.err, "pemvora log: alarm low raised at "), "") << log.err;
    EXPECT_NE(lineWith(log.err, "pemvora log: alarm low still raised at the end, since "), "")
        << log.err;
    EXPECT_EQ(lineWith(log.err, "pemvora log: alarm fuse raised"), "") << log.err;
    for (const char* run : {"full: ", "low: "}) {
        EXPECT_NE(lineWith(log.err, std::string("pemvora log: alarm ") + run + script.string() +
                                        " (raised) exited with status 0"),
                  "")
            << log.err;
    }
    EXPECT_NE(lineWith(log.err, "pemvora log: alarm low (V<2.7 for 2s): raised 1 time, first "), "")
        << log.err;
    EXPECT_NE(lineWith(log.err, "pemvora log: alarm fuse (A>1 clear A<0.9): never raised"), "")
        << log.err;

    // The program's environment, for each change.
    const std::string full = readFile(out / "full-raised");
    EXPECT_NE(full.find("PEMVORA_ALARM=full\n"), std::string::npos) << full;
    EXPECT_NE(full.find("PEMVORA_STATE=raised\n"), std::string::npos) << full;
    EXPECT_NE(full.find("PEMVORA_RULE=V>2.9\n"), std::string::npos) << full;
    EXPECT_NE(full.find("PEMVORA_CURRENT=0.500"), std::string::npos) << full;
    EXPECT_NE(full.find("PEMVORA_TIME="), std::string::npos) << full;
    const std::string cleared = readFile(out / "full-cleared");
    EXPECT_NE(cleared.find("PEMVORA_STATE=cleared\n"), std::string::npos) << cleared;
    EXPECT_NE(cleared.find("PEMVORA_VOLTAGE=2.8"), std::string::npos) << cleared;
    EXPECT_TRUE(std::filesystem::exists(out / "low-raised"));
    EXPECT_FALSE(std::filesystem::exists(out / "low-cleared"));

    const QJsonObject summary =
        QJsonDocument::fromJson(QByteArray::fromStdString(readFile(summaryFile))).object();
    const QJsonObject alarms = summary["alarms"].toObject();
    EXPECT_EQ(alarms.keys(), (QStringList{"full", "fuse", "low"}));  // as Qt sorts them
    EXPECT_EQ(alarms["full"]["raises"].toInt(), 1);
    EXPECT_FALSE(alarms["full"]["raised_at_end"].toBool());
    EXPECT_GE(alarms["full"]["longest_seconds"].toInt(), 1);
    EXPECT_EQ(alarms["low"]["raises"].toInt(), 1);
    EXPECT_TRUE(alarms["low"]["raised_at_end"].toBool());
    EXPECT_EQ(alarms["low"]["rule"].toString(), "V<2.7 for 2s");
    EXPECT_EQ(alarms["fuse"]["raises"].toInt(), 0);
    EXPECT_TRUE(alarms["fuse"]["first_raise"].isNull());
}

// A bad rule is a usage error of two lines, before any port opens.
TEST(E2eAlarmsTest, ABadRuleIsAUsageError) {
    const Scene scene;
    const Finished log =
        runToEnd(scene.start({"log", "--port", "1", "--alarm", "hot=V>14.6 clear V>14"}), 30s);
    EXPECT_EQ(log.status, 2);
    EXPECT_EQ(log.err,
              "pemvora log: --alarm 'hot=V>14.6 clear V>14': column 18: the clear must compare "
              "the other way: < or <=\nTry 'pemvora log --help'.\n");
}

}  // namespace
}  // namespace pemvora::e2e
