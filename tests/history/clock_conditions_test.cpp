#include "history/clock_conditions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/testing/virtual_time.h"
#include "reading_script.h"

namespace pemvora::history {
namespace {

constexpr std::int64_t kSecondMs = 1000;

ReadingCondition condition(const char* text) {
    ConditionError error;
    std::optional<ReadingCondition> parsed = parseReadingCondition(text, error);
    EXPECT_TRUE(parsed) << text << ": " << error.text();
    return parsed.value_or(ReadingCondition{});
}

// One second of the meter, as a word of a script:
//   "2.950"        a fresh frame, that text in the voltage, current and power boxes alike
//   "3.6/0.10/-"   a fresh frame: volts / amps / watts ("-" keeps the box as it was)
//   "stale"        the meter silent, the watchdog's zeros on screen, the port open
//   "away"         the port lost, zeros on screen
//   "back"         the port open again, no frame yet, zeros on screen while the stamp of the
//                  frame before the loss may still count as fresh
// The conditions on the ticks of a 1-second timer on virtual time, the clock switched by their
// actions as a click of 按钮2 would.
class Rig {
public:
    Rig(std::optional<ReadingCondition> startWhen, std::optional<ReadingCondition> stopWhen,
        bool runningFirst)
        : conditions(std::move(startWhen), std::move(stopWhen)), running(runningFirst) {
        housekeeping.onTick = [this] { tick(); };
        time.drive(housekeeping);
        if (running) {
            conditions.clockStarted(time.clock().now());
        }
    }

    // Plays the script, one word a second.
    void play(const std::vector<std::string>& script) {
        script_ = script;
        next_ = 0;
        time.advance(static_cast<std::int64_t>(script.size()) * kSecondMs);
    }

    testing::VirtualTime time;
    platform::Timer housekeeping{1000};
    ClockConditions conditions;
    bool running;
    std::vector<std::int64_t> starts;  // seconds of virtual time at which the clock started
    std::vector<std::int64_t> stops;

private:
    void tick() {
        apply(script_.at(next_++));
        const TickReadings readings{.portOpen = portOpen_,
                                    .portLosses = losses_,
                                    .framesDecoded = frames_,
                                    .fresh = fresh_,
                                    .volts = volts_,
                                    .amps = amps_,
                                    .watts = watts_};
        const std::int64_t second = time.nowMs() / kSecondMs;
        switch (conditions.tick(readings, running)) {
            case ClockConditions::Action::StartClock:
                running = true;
                starts.push_back(second);
                conditions.clockStarted(time.clock().now());
                break;
            case ClockConditions::Action::StopClock:
                running = false;
                stops.push_back(second);
                conditions.clockStopped(time.clock().now(), "", "0.5000", "0.1000");
                break;
            case ClockConditions::Action::None:
                break;
        }
    }

    void apply(const std::string& word) {
        if (word == "stale" || word == "away" || word == "back") {
            volts_ = amps_ = watts_ = "0";
            fresh_ = word != "stale";  // a reopened port's old stamp may look fresh
            if (word == "away" && portOpen_) {
                ++losses_;
            }
            portOpen_ = word != "away";
            return;
        }
        portOpen_ = true;
        fresh_ = true;
        ++frames_;
        const std::size_t first = word.find('/');
        if (first == std::string::npos) {
            volts_ = amps_ = watts_ = word;
            return;
        }
        const std::size_t second = word.find('/', first + 1);
        volts_ = word.substr(0, first);
        amps_ = word.substr(first + 1, second - first - 1);
        if (const std::string watts = word.substr(second + 1); watts != "-") {
            watts_ = watts;
        }
    }

    std::vector<std::string> script_;
    std::size_t next_ = 0;
    bool portOpen_ = true;
    bool fresh_ = false;
    std::int64_t losses_ = 0;
    std::int64_t frames_ = 0;
    std::string volts_ = "0";
    std::string amps_ = "0";
    std::string watts_ = "0";
};

struct StopCase {
    const char* name;
    const char* stopWhen;
    std::vector<std::string> script;
    std::optional<std::int64_t> stopAt;  // second of the stop, none when it never comes
};

// The stop condition on a clock that runs from the start: the second at which it stops it.
TEST(ClockConditionsTest, StopsTheClockWhenTheConditionHasHeldItsTime) {
    const StopCase cases[] = {
        {"below", "V<3.0", words({"3.100", "3.000", "2.999"}), 3},
        {"at most", "V<=3.0", words({"3.100", "3.000"}), 2},
        {"above", "A>0.05", words({"0.050", "0.0501"}), 2},
        {"at least", "A>=0.05", words({"0.049", "0.050"}), 2},
        {"watts at least, -OVLD- is not a large number", "W>=12.5",
         words({"1/1/-OVLD-", "1/1/12.50"}), 2},
        {"watts below, -OVLD- is not zero", "W<1", words({"1/1/-OVLD-", "1/1/-OVLD-", "1/1/0.5"}),
         3},
        {"seconds", "V<3.0 for 5s", words({"3.1"}) + repeat("2.9", 6), 7},
        {"seconds, one second short", "V<3.0 for 5s", words({"3.1"}) + repeat("2.9", 5),
         std::nullopt},
        {"minutes", "V<3.0 for 2min", repeat("2.9", 121), 121},
        {"minutes, one second short", "V<3.0 for 2min", repeat("2.9", 120), std::nullopt},
        {"hours", "V<3.0 for 1h", repeat("2.9", 3601), 3601},
        {"hold broken by one reading", "V<3.0 for 5s",
         repeat("2.9", 3) + words({"3.0"}) + repeat("2.9", 6), 10},
        {"the watchdog's zeros never satisfy", "V<3.0", words({"stale", "stale", "3.5", "2.9"}), 4},
        {"the watchdog's zeros break the hold", "V<3.0 for 3s",
         repeat("2.9", 2) + words({"stale"}) + repeat("2.9", 4), 7},
        {"a lost port pauses the hold", "V<3.0 for 3s",
         repeat("2.9", 2) + words({"away", "away", "back"}) + repeat("2.9", 2), 7},
        {"a lost port's zeros never satisfy", "A<0.01",
         words({"0.5", "away", "away", "back", "back"}), std::nullopt},
        {"a reading after the reopen counts", "A<0.01", words({"0.5", "away", "back", "0.005"}), 4},
    };
    for (const StopCase& c : cases) {
        Rig rig(std::nullopt, condition(c.stopWhen), true);
        rig.play(c.script);
        if (c.stopAt) {
            EXPECT_EQ(rig.stops, std::vector<std::int64_t>{*c.stopAt}) << c.name;
        } else {
            EXPECT_TRUE(rig.stops.empty()) << c.name << ": stopped at " << rig.stops.front();
        }
    }
}

// A charge that starts the clock once current flows and stops it at the cut-off.
TEST(ClockConditionsTest, StartsOnceAndWatchesTheStopOnlyWhileTheClockRuns) {
    Rig rig(condition("A>0.05"), condition("V<3.0 for 2s"), false);
    // V is below 3.0 before the start: that time does not count towards the stop.
    rig.play(words({"2.9/0.00/0", "2.9/0.01/0", "2.9/0.50/1.45", "2.8/0.60/1.68", "2.9/0.40/1.16",
                    "2.95/0.50/1.47", "3.1/0.0/0"}));
    EXPECT_EQ(rig.starts, std::vector<std::int64_t>{3});
    EXPECT_EQ(rig.stops, std::vector<std::int64_t>{6});
    const ClockRecord& record = rig.conditions.record();
    ASSERT_TRUE(record.started && record.stopped);
    EXPECT_EQ(record.started->secondsIntoRun, 3);
    EXPECT_EQ(record.started->at.second, 3);
    EXPECT_EQ(record.stopped->secondsIntoRun, 6);
    EXPECT_EQ(record.stopReason, "V<3.0 for 2s");
    EXPECT_TRUE(rig.conditions.stoppedByCondition());
    EXPECT_EQ(record.wattHours, "0.5000");
    // The span of the clock: the ticks from the first one that found it running to the stop.
    EXPECT_EQ(record.minVolts, 2.8);
    EXPECT_EQ(record.maxAmps, 0.6);

    // The start condition does not count again, though the current flows again.
    rig.play(words({"3.5/0.5/1.75", "3.5/0.5/1.75"}));
    EXPECT_EQ(rig.starts.size(), 1U);
}

TEST(ClockConditionsTest, AStartByHandArmsTheStopAfreshAndAnotherStopHasItsOwnReason) {
    Rig rig(std::nullopt, condition("V<3.0 for 1s"), true);
    rig.play(words({"2.9", "2.9"}));
    ASSERT_EQ(rig.stops.size(), 1U);
    // The user starts the clock again: the stop condition counts from there.
    rig.running = true;
    rig.conditions.clockStarted(rig.time.clock().now());
    EXPECT_FALSE(rig.conditions.record().stopped);
    rig.play(words({"2.9"}));
    EXPECT_EQ(rig.stops.size(), 1U) << "the hold counts from the new start";
    rig.conditions.clockStopped(rig.time.clock().now(), "--for", "1.0000", "0.2000");
    EXPECT_EQ(rig.conditions.record().stopReason, "--for");
    EXPECT_FALSE(rig.conditions.stoppedByCondition());
    EXPECT_EQ(rig.conditions.record().started->secondsIntoRun, 0) << "the first start is kept";
}

}  // namespace
}  // namespace pemvora::history
