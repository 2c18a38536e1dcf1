/*
 * Runs alarm rules against real child processes and checks what each process received and what was
 * reported about it. A tick feeds one second of readings to the alarms, whose raise or clear
 * starts the program or, while one is still running, is held back for it. Exits are noticed by
 * polling, which the waiting helper does between sleeps. Test and script keep in step through
 * files: the script leaves a numbered run file once started, and the test lays the matching go
 * file to let it end.
 */
#include "app/alarm_programs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/temp_directory.h"

namespace pemvora::app {
namespace {

// A file that cannot be opened reads as an empty string, so a missing run file shows up as a
// failed comparison.
std::string readFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A real program, run by the system's starter, that writes its environment and arguments into a
// file of its own for each run, and waits for a file the test lays before it ends: so a rule
// flapping meanwhile finds its program still running, whatever the machine's speed.
class RealProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        script_ = dir_.path("alarm.sh");
        // The temporary stream closes at the end of this statement; Linux refuses to execute a
        // file still open for writing. The script numbers itself by the files already in the
        // output directory, 0 for the first run, and renames its finished output into place, so a
        // run file that exists is complete. Status 7 makes its own exit recognisable in the
        // messages.
        std::ofstream(script_)
            << "#!/bin/sh\n"
               "n=$(ls \"$OUT\" | wc -l)\n"
               "{ env | grep '^PEMVORA_' | sort; printf 'args:'; printf '%s|' \"$@\"; "
               "echo; } > \"$OUT/run$n.tmp\"\n"
               "mv \"$OUT/run$n.tmp\" \"$OUT/run$n\"\n"
               "while [ ! -e \"$OUT/../go$n\" ]; do sleep 0.01; done\n"
               "exit 7\n";
        std::filesystem::permissions(script_, std::filesystem::perms::owner_all);
        std::filesystem::create_directory(dir_.path("out"));
        ::setenv("OUT", dir_.path("out").c_str(), 1);
        ::setenv("PEMVORA_MQTT_PASSWORD", "secret", 1);
    }
    // The environment belongs to the whole test process, so later tests would inherit these
    // variables.
    void TearDown() override {
        ::unsetenv("OUT");
        ::unsetenv("PEMVORA_MQTT_PASSWORD");
    }

    // Each call is one second and one new frame later, starting at 14:30:01. The count goes
    // straight into the seconds field, so a test has room for 59 ticks.
    void tick(const char* volts) {
        ++frames_;
        ++second_;
        alarms_.tick(history::TickReadings{.portOpen = true,
                                           .portLosses = 0,
                                           .framesDecoded = frames_,
                                           .fresh = true,
                                           .volts = volts,
                                           .amps = "1.000",
                                           .watts = "14.70",
                                           .ohms = "14.70"},
                     platform::LocalTime{2027, 1, 3, 14, 30, second_});
    }

    // Waits until `done` holds, looking at the programs as a tick would: real processes take
    // real time.
    template <typename Done>
    bool waitFor(Done done) {
        // Steady time, so a change of the system clock cannot shorten or stretch the limit.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            programs_->poll();
        }
        return true;
    }

    // Runs count from 1 here but files from 0: ranTimes(2) looks for run1.
    bool ranTimes(int n) {
        return std::filesystem::exists(dir_.path("out/run" + std::to_string(n - 1)));
    }

    testing::TempDirectory dir_{"pemvora-alarm-exec"};
    std::string script_;
    history::Alarms alarms_;
    platform::SystemChildStarter starter_;
    // Empty until a test has set its rules; tests that wait must fill it first, as waitFor polls
    // through it.
    std::optional<AlarmPrograms> programs_;
    std::vector<std::string> said_;
    std::int64_t frames_ = 0;
    int second_ = 0;
};

TEST_F(RealProgramTest, AFlappingRuleRunsOneProcessAtATimeWithTheReadingsInItsEnvironment) {
    history::ConditionError error;
    alarms_.setRules({*history::parseAlarmRule("flap=V>14.6 clear V<=14.6", error)});
    // The space, dollar sign and semicolon show that the arguments arrive as given, with no shell
    // splitting or expanding them.
    programs_.emplace(alarms_, starter_,
                      AlarmProgram{.program = script_, .arguments = {"a b", "$HOME;x"}},
                      std::vector<std::string>{"PEMVORA_MQTT_PASSWORD"},
                      [this](const std::string& line) { said_.push_back(line); });
    tick("14.7");
    ASSERT_TRUE(waitFor([this] { return ranTimes(1); }));
    // The rule flaps while the first program waits: no second process.
    for (const char* volts : {"14.5", "14.7", "14.5", "14.7", "14.5"}) {
        tick(volts);
    }
    EXPECT_FALSE(ranTimes(2));
    // Only the file's existence matters. It lies beside the output directory, not in it, where it
    // would upset the script's numbering.
    std::ofstream(dir_.path("go0")).put('\n');
    ASSERT_TRUE(waitFor([this] { return ranTimes(2); }));
    EXPECT_FALSE(ranTimes(3));
    std::ofstream(dir_.path("go1")).put('\n');
    ASSERT_TRUE(waitFor([this] { return !programs_->running(); }));

    EXPECT_EQ(readFile(dir_.path("out/run0")),
              "PEMVORA_ALARM=flap\nPEMVORA_CURRENT=1.000\nPEMVORA_POWER=14.70\n"
              "PEMVORA_RESISTANCE=14.70\nPEMVORA_RULE=V>14.6 clear V<=14.6\n"
              "PEMVORA_STATE=raised\nPEMVORA_TIME=2027-01-03 14:30:01\nPEMVORA_VOLTAGE=14.7\n"
              "args:a b|$HOME;x|\n");
    // The five held-back changes end with the clear at the sixth tick, 14:30:06, so the second run
    // reports that one and the four before it are coalesced.
    const std::string second = readFile(dir_.path("out/run1"));
    EXPECT_NE(second.find("PEMVORA_STATE=cleared\n"), std::string::npos) << second;
    EXPECT_NE(second.find("PEMVORA_TIME=2027-01-03 14:30:06\n"), std::string::npos) << second;
    EXPECT_EQ(said_, (std::vector<std::string>{
                         "alarm flap: " + script_ + " (raised) exited with status 7",
                         "alarm flap: 5 changes while its program ran, 4 coalesced; running it "
                         "for the latest (cleared)",
                         "alarm flap: " + script_ + " (cleared) exited with status 7"}));
}

TEST_F(RealProgramTest, AProgramThatIsNotThereIsSaid) {
    history::ConditionError error;
    alarms_.setRules({*history::parseAlarmRule("hot=V>14.6", error)});
    programs_.emplace(alarms_, starter_, AlarmProgram{.program = dir_.path("no-such-program")},
                      std::vector<std::string>{},
                      [this](const std::string& line) { said_.push_back(line); });
    // The failure to start is reported within the tick itself, without a poll.
    tick("14.7");
    EXPECT_EQ(said_,
              std::vector<std::string>{"alarm hot: cannot run " + dir_.path("no-such-program") +
                                       " (raised): No such file or directory"});
}

TEST_F(RealProgramTest, AProgramStillRunningAtTheEndIsAskedToEnd) {
    history::ConditionError error;
    alarms_.setRules({*history::parseAlarmRule("hot=V>14.6", error)});
    programs_.emplace(alarms_, starter_, AlarmProgram{.program = script_},
                      std::vector<std::string>{},
                      [this](const std::string& line) { said_.push_back(line); });
    tick("14.7");
    ASSERT_TRUE(waitFor([this] { return ranTimes(1); }));
    // No go file is laid, so the script would loop on; the signal is what ends it. Waiting for its
    // run file first makes sure it had really started.
    programs_->finish();
    ASSERT_TRUE(waitFor([this] { return !programs_->running(); }));
    EXPECT_EQ(said_.back(), "alarm hot: " + script_ + " (raised) was ended by signal 15");
}

}  // namespace
}  // namespace pemvora::app
