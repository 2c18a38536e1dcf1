/*
 * Exercises AlarmPrograms end to end without starting a process or waiting for real time. A test
 * hands voltages to the rig, which turns each into one tick of the alarms; a rule that changes
 * state makes the programs start a child through a fake starter. The test then plays the child's
 * part by setting its exit, and the next tick or an explicit poll picks that up. Checks rest on
 * the recorded commands, the flags on the children and the lines said.
 */
#include "app/alarm_programs.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pemvora::app {
namespace {

// Parses a rule for a test. A text that does not parse fails the test with the parser's message,
// yet an empty rule is returned so that the test runs on instead of reading an empty optional.
history::AlarmRule rule(const char* text) {
    history::ConditionError error;
    std::optional<history::AlarmRule> parsed = history::parseAlarmRule(text, error);
    EXPECT_TRUE(parsed) << text << ": " << error.text();
    return parsed.value_or(history::AlarmRule{});
}

// Children that run until the test ends them, keeping what each was started with.
class FakeStarter final : public platform::ChildStarter {
public:
    // The child neither runs nor ends by itself: an empty exit means still running, and being
    // asked or forced to end only sets a flag. The test must set exit to make it finish.
    struct Child final : platform::ChildProcess {
        std::optional<platform::ChildExit> exit;
        bool asked = false;
        bool forced = false;
        std::optional<platform::ChildExit> poll() override { return exit; }
        void askToEnd() override { asked = true; }
        void forceToEnd() override { forced = true; }
    };

    // The command is recorded before the refusal, so commands counts attempts while children holds
    // successful starts only. After a refused start the two no longer share indexes.
    std::unique_ptr<platform::ChildProcess> start(const platform::ChildCommand& command,
                                                  std::string& error) override {
        commands.push_back(command);
        if (!startError.empty()) {
            error = startError;
            return nullptr;
        }
        auto child = std::make_unique<Child>();
        // The raw pointer is good only while the programs keep the child, so set or read it before
        // the tick or poll that reports its exit.
        children.push_back(child.get());
        return child;
    }

    // The value of `name` in the environment of the n-th start.
    [[nodiscard]] std::string variable(std::size_t start, const std::string& name) const {
        // A start that never happened throws from at(), while a missing name gives a marker, so
        // that it differs from a variable set to an empty text.
        for (const auto& [key, value] : commands.at(start).environment) {
            if (key == name) {
                return value;
            }
        }
        return "(unset)";
    }

    std::vector<platform::ChildCommand> commands;
    std::vector<Child*> children;  // owned by the programs
    std::string startError;
};

// The alarms and their programs, the meter played one reading a tick.
class Rig {
public:
    explicit Rig(std::vector<history::AlarmRule> rules, std::int64_t limit = 30)
        : alarms(std::move(rules)),
          programs(alarms, starter,
                   AlarmProgram{
                       .program = "notify", .arguments = {"-u", "critical"}, .limitSeconds = limit},
                   {"PEMVORA_MQTT_PASSWORD"},
                   [this](const std::string& line) { said.push_back(line); }) {}

    // Each voltage is one tick, one second and one more decoded frame, and the counters carry over
    // between calls. The n-th reading of a rig is therefore stamped 14:30:n, which the expected
    // PEMVORA_TIME values rely on.
    void play(std::initializer_list<const char*> volts) {
        for (const char* v : volts) {
            ++frames_;
            ++second_;
            alarms.tick(history::TickReadings{.portOpen = true,
                                              .portLosses = 0,
                                              .framesDecoded = frames_,
                                              .fresh = true,
                                              .volts = v,
                                              .amps = "0.512",
                                              .watts = "-OVLD-",
                                              .ohms = "28.52"},
                        platform::LocalTime{2027, 1, 3, 14, 30, second_});
        }
    }

    // The order of these members matters: programs is built from alarms and starter, so both must
    // be declared before it, and they are destroyed after it.
    history::Alarms alarms;
    FakeStarter starter;
    AlarmPrograms programs;
    std::vector<std::string> said;

private:
    std::int64_t frames_ = 0;
    int second_ = 0;
};

TEST(AlarmProgramsTest, RunsTheProgramWithTheChangeInItsEnvironment) {
    Rig rig({rule("overcharge=V>14.6 clear V<14.4")});
    rig.play({"14.612"});
    ASSERT_EQ(rig.starter.commands.size(), 1U);
    const platform::ChildCommand& command = rig.starter.commands[0];
    EXPECT_EQ(command.program, "notify");
    EXPECT_EQ(command.arguments, (std::vector<std::string>{"-u", "critical"}));
    EXPECT_EQ(command.removed, std::vector<std::string>{"PEMVORA_MQTT_PASSWORD"});
    // As a map the comparison ignores the order of the variables, but an extra, missing or altered
    // one still fails it. The power reading shows that a text which is no number is passed on as
    // it stands.
    const std::map<std::string, std::string> environment(command.environment.begin(),
                                                         command.environment.end());
    EXPECT_EQ(environment,
              (std::map<std::string, std::string>{{"PEMVORA_ALARM", "overcharge"},
                                                  {"PEMVORA_STATE", "raised"},
                                                  {"PEMVORA_RULE", "V>14.6 clear V<14.4"},
                                                  {"PEMVORA_VOLTAGE", "14.612"},
                                                  {"PEMVORA_CURRENT", "0.512"},
                                                  {"PEMVORA_POWER", "-OVLD-"},
                                                  {"PEMVORA_RESISTANCE", "28.52"},
                                                  {"PEMVORA_TIME", "2027-01-03 14:30:01"}}));
    // The next tick does two things: it reports this exit, and as 14.3 is below the clear level of
    // 14.4 it starts the program again for the cleared state.
    rig.starter.children[0]->exit = platform::ChildExit{.signalled = false, .code = 0};
    rig.play({"14.3"});
    EXPECT_EQ(rig.said, std::vector<std::string>{"alarm overcharge: notify (raised) exited with "
                                                 "status 0"});
    ASSERT_EQ(rig.starter.commands.size(), 2U);
    EXPECT_EQ(rig.starter.variable(1, "PEMVORA_STATE"), "cleared");
    EXPECT_EQ(rig.starter.variable(1, "PEMVORA_VOLTAGE"), "14.3");
}

// A rule that flaps while its program runs: one program at a time, and after it the latest
// state alone; the changes between are counted as coalesced.
TEST(AlarmProgramsTest, AFlappingRuleRunsOneProgramAtATimeForTheLatestState) {
    // The second rule is never met, so it must add no start. The first changes on all five
    // readings: the first change starts the program, and the other four come while it runs.
    Rig rig({rule("flap=V>14.6 clear V<=14.6"), rule("low=V<1")});
    rig.play({"14.7", "14.5", "14.7", "14.5", "14.7"});
    ASSERT_EQ(rig.starter.commands.size(), 1U);
    rig.starter.children[0]->exit = platform::ChildExit{.signalled = false, .code = 3};
    // The voltage is unchanged, so this tick brings no new change; it only lets the exit be
    // noticed. Of the four changes that waited, the last is run and the three before it are
    // coalesced.
    rig.play({"14.7"});
    EXPECT_EQ(rig.said, (std::vector<std::string>{
                            "alarm flap: notify (raised) exited with status 3",
                            "alarm flap: 4 changes while its program ran, 3 coalesced; running "
                            "it for the latest (raised)"}));
    ASSERT_EQ(rig.starter.commands.size(), 2U);
    EXPECT_EQ(rig.starter.variable(1, "PEMVORA_STATE"), "raised");
    // The time is that of the fifth reading, when the change happened, not of the sixth tick, on
    // which the program was started.
    EXPECT_EQ(rig.starter.variable(1, "PEMVORA_TIME"), "2027-01-03 14:30:05");
    EXPECT_EQ(rig.programs.coalesced(), 3);
    EXPECT_EQ(rig.programs.started(), 2);
    // A single change while it ran is delivered as it is, nothing coalesced, nothing said.
    rig.play({"14.5"});
    rig.starter.children[1]->exit = platform::ChildExit{.signalled = true, .code = 9};
    rig.play({"14.5"});
    EXPECT_EQ(rig.said.size(), 3U);
    EXPECT_EQ(rig.said.at(2), "alarm flap: notify (raised) was ended by signal 9");
    ASSERT_EQ(rig.starter.commands.size(), 3U);
    EXPECT_EQ(rig.starter.variable(2, "PEMVORA_STATE"), "cleared");
    EXPECT_EQ(rig.programs.coalesced(), 3);
}

TEST(AlarmProgramsTest, EachRuleHasItsOwnProgramAtATime) {
    // 14.7 raises only the first rule and 14.9 then raises the second. The first program has not
    // exited by then, so the second start shows that rules do not wait for each other.
    Rig rig({rule("hot=V>14.6"), rule("hotter=V>14.8")});
    rig.play({"14.7", "14.9"});
    ASSERT_EQ(rig.starter.commands.size(), 2U);
    EXPECT_EQ(rig.starter.variable(0, "PEMVORA_ALARM"), "hot");
    EXPECT_EQ(rig.starter.variable(1, "PEMVORA_ALARM"), "hotter");
}

TEST(AlarmProgramsTest, AProgramPastItsLimitIsAskedThenMadeToEnd) {
    Rig rig({rule("hot=V>14.6")}, 3);
    // Started on the first tick, which counts as its first second.
    rig.play({"14.7", "14.7"});
    FakeStarter::Child& child = *rig.starter.children.at(0);
    EXPECT_FALSE(child.asked);
    rig.play({"14.7"});
    EXPECT_TRUE(child.asked);
    EXPECT_FALSE(child.forced);
    // The request came on the third tick. The fourth to seventh pass without force, and the
    // eighth, five ticks after the request, brings it.
    rig.play({"14.7", "14.7", "14.7", "14.7"});
    EXPECT_FALSE(child.forced);
    rig.play({"14.7"});
    EXPECT_TRUE(child.forced);
    EXPECT_EQ(rig.said, (std::vector<std::string>{
                            "alarm hot: notify (raised) still runs after 3 s: asked to end",
                            "alarm hot: notify (raised) still runs: made to end"}));
}

TEST(AlarmProgramsTest, AProgramThatCannotStartIsSaidAndTheNextChangeTriesAgain) {
    Rig rig({rule("hot=V>14.6")});
    rig.starter.startError = "No such file or directory";
    rig.play({"14.7", "14.0"});
    EXPECT_EQ(rig.said, (std::vector<std::string>{
                            "alarm hot: cannot run notify (raised): No such file or directory",
                            "alarm hot: cannot run notify (cleared): No such file or directory"}));
    // A failed start leaves nothing running, which is why the clearing on the second tick was
    // tried at once instead of waiting.
    EXPECT_FALSE(rig.programs.running());
}

TEST(AlarmProgramsTest, AtTheEndWaitingChangesAreDroppedAndRunningProgramsAskedToEnd) {
    Rig rig({rule("hot=V>14.6")});
    rig.play({"14.7", "14.0"});
    // The clearing at 14.0 is still waiting behind the first program here. finish() drops it and
    // asks the child to end but does not wait, so running() stays true until a poll sees the exit.
    rig.programs.finish();
    EXPECT_TRUE(rig.starter.children.at(0)->asked);
    EXPECT_TRUE(rig.programs.running());
    rig.starter.children[0]->exit = platform::ChildExit{.signalled = true, .code = 15};
    rig.programs.poll();
    EXPECT_FALSE(rig.programs.running());
    // Still one start: the exit seen by poll() must not launch the change that was dropped.
    EXPECT_EQ(rig.starter.commands.size(), 1U);
    EXPECT_EQ(rig.said, (std::vector<std::string>{
                            "alarm hot: the run ended before its program ran for the latest "
                            "change (cleared)",
                            "alarm hot: notify (raised) still runs at the end: asked to end",
                            "alarm hot: notify (raised) was ended by signal 15"}));
}

}  // namespace
}  // namespace pemvora::app
