/*
 * Checks alarm rules in two stages: rule texts are parsed into limits, hold times and clear
 * conditions, or refused with a column, and parsed rules are then run against scripted meter
 * readings. The second stage goes through a rig that turns each script word into one timer tick on
 * virtual time, hands the resulting readings to the alarms and logs each raise and clear with its
 * second. Expected events can therefore be worked out by counting words from 1. Later tests use
 * the same rig to check the per-rule records and the contents of an event.
 */
#include "history/alarm_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/testing/virtual_time.h"
#include "reading_script.h"

namespace pemvora::history {
namespace {

constexpr std::int64_t kSecondMs = 1000;

// Parses a rule that the test expects to be good. A refusal fails the test with the parser's
// message, but the default rule returned then lets the remaining cases still run.
AlarmRule rule(const char* text) {
    ConditionError error;
    std::optional<AlarmRule> parsed = parseAlarmRule(text, error);
    EXPECT_TRUE(parsed) << text << ": " << error.text();
    return parsed.value_or(AlarmRule{});
}

// Writes a condition as, for example, "V>" so that one string compares both reading and sign. The
// enum values index the arrays, so the array order must follow the order of the enumerators.
std::string comparisonOf(const ReadingCondition& condition) {
    const char* letters[] = {"V", "A", "W"};
    const char* signs[] = {"<", "<=", ">", ">="};
    return std::string(letters[static_cast<int>(condition.reading)]) +
           signs[static_cast<int>(condition.comparison)];
}

// One rule text with the fields it must parse into; both holds are in seconds. For a silent rule,
// raise is empty and hold is the length of the silence.
struct GoodRule {
    const char* text;
    const char* name;
    const char* ruleText;
    const char* raise;  // reading and comparison, "" for a silent rule
    double limit;
    std::int64_t hold;  // the raise's, or the silence's
    const char* clear;
    double clearLimit;
    std::int64_t clearHold;
    bool clearGiven;
};

TEST(AlarmRulesTest, ReadsGoodRules) {
    // Without a clear part, the clear takes the opposite comparison, a limit 1 % back from the
    // raise's, and the raise's hold: A>5 for 2s clears at A<=4.95 for 2 s, and V<11.8 at
    // V>=11.918. A limit of 0 leaves no band, so A>0 clears at A<=0. A clear that is written out
    // does not inherit the hold: "for 2s clear V<14.4" clears with a hold of 0.
    const GoodRule cases[] = {
        {"overcharge=V>14.6 for 2s clear V<14.4", "overcharge", "V>14.6 for 2s clear V<14.4", "V>",
         14.6, 2, "V<", 14.4, 0, true},
        {"  fuse = A>5 for 2s  ", "fuse", "A>5 for 2s", "A>", 5, 2, "A<=", 4.95, 2, false},
        {"W>60", "W>60", "W>60", "W>", 60, 0, "W<=", 59.4, 0, false},
        {"cutoff=V<11.8 for 30s", "cutoff", "V<11.8 for 30s", "V<", 11.8, 30, "V>=", 11.918, 30,
         false},
        {"low=v<=3 clear v>=3.2 for 1min", "low", "v<=3 clear v>=3.2 for 1min", "V<=", 3, 0,
         "V>=", 3.2, 60, true},
        {"flow=A>0", "flow", "A>0", "A>", 0, 0, "A<=", 0, 0, false},
        {"edge=V>14.6 clear V<=14.6", "edge", "V>14.6 clear V<=14.6", "V>", 14.6, 0, "V<=", 14.6, 0,
         true},
        {"meter.gone_1=silent for 10s", "meter.gone_1", "silent for 10s", "", 0, 10, "", 0, 0,
         false},
        {"silent for 1h30min", "silent for 1h30min", "silent for 1h30min", "", 0, 5400, "", 0, 0,
         false},
    };
    for (const GoodRule& c : cases) {
        const AlarmRule parsed = rule(c.text);
        EXPECT_EQ(parsed.name, c.name) << c.text;
        EXPECT_EQ(parsed.text, c.ruleText) << c.text;
        EXPECT_EQ(parsed.silent, std::string(c.raise).empty()) << c.text;
        // A silent rule compares no reading, so its length is checked and the condition fields are
        // skipped.
        if (parsed.silent) {
            EXPECT_EQ(parsed.silentSeconds, c.hold) << c.text;
            continue;
        }
        EXPECT_EQ(comparisonOf(parsed.raiseWhen), c.raise) << c.text;
        EXPECT_DOUBLE_EQ(parsed.raiseWhen.threshold, c.limit) << c.text;
        EXPECT_EQ(parsed.raiseWhen.holdSeconds, c.hold) << c.text;
        EXPECT_EQ(comparisonOf(parsed.clearWhen), c.clear) << c.text;
        // A default clear limit is computed from the raise's, so it is compared with a tolerance
        // instead of exactly.
        EXPECT_NEAR(parsed.clearWhen.threshold, c.clearLimit, 1e-9) << c.text;
        EXPECT_EQ(parsed.clearWhen.holdSeconds, c.clearHold) << c.text;
        EXPECT_EQ(parsed.clearGiven, c.clearGiven) << c.text;
    }
}

// Columns count from 1, and a text that stops too early is reported one past its last character:
// "hot=V>" has six characters and fails at column 7. The full message is compared, so a change of
// wording in the parser has to be made here too. What stands before '=' counts as a name only if
// it is a valid one; otherwise the whole text is read as a condition, which is why "a b=V>1" fails
// at 'b' for want of a comparison.
TEST(AlarmRulesTest, RefusesBadRulesWithTheColumn) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "column 1: expected a condition or 'silent for DURATION', found the end"},
        {"hot=", "column 5: expected a condition or 'silent for DURATION', found the end"},
        {"=V>1", "column 1: expected a name before '='"},
        {"hot=X>1", "column 5: expected V, A or W, found 'X'"},
        {"hot=V>", "column 7: expected a number, found the end"},
        {"hot=V>14.6 for",
         "column 15: expected a duration such as 10, 10s, 10min, 2h or 1h30min, found the end"},
        {"hot=V>14.6 for 0.5s", "column 16: the hold time must be at least 1 s"},
        {"hot=V>14.6 clear", "column 17: expected V, A or W, found the end"},
        {"hot=V>14.6 clear A<1", "column 18: the clear must read V as the raise does"},
        {"hot=V>14.6 clear V>14", "column 18: the clear must compare the other way: < or <="},
        {"low=V<3 clear V<=3.5", "column 15: the clear must compare the other way: > or >="},
        {"hot=V>14.6 clear V<14.7",
         "column 18: the clear's limit must not be above the raise's "
         "14.6"},
        {"low=V<3 clear V>2.9", "column 15: the clear's limit must not be below the raise's 3"},
        {"hot=V>14.6 clear V<14.4 clear V<14", "column 25: expected 'for' or the end, found 'c'"},
        {"gone=silent", "column 12: expected 'for' and a duration after 'silent'"},
        {"gone=silent 10s", "column 13: expected 'for' and a duration after 'silent'"},
        {"gone=silent for",
         "column 16: expected a duration such as 10, 10s, 10min, 2h or 1h30min, found the end"},
        {"gone=silent for 0", "column 17: the silence must be from 1 s to 100 days"},
        {"gone=silent for 1.5s", "column 17: the silence must be a whole number of seconds"},
        {"gone=silent for 101d", "column 20: expected a unit of s, min or h, found 'd'"},
        {"a b=V>1", "column 3: expected <, <=, > or >=, found 'b'"},
        {"温度=V>1", "column 1: expected V, A or W, found '温'"},
    };
    for (const auto& c : cases) {
        ConditionError error;
        EXPECT_FALSE(parseAlarmRule(c.text, error)) << c.text;
        EXPECT_EQ(error.text(), c.error) << c.text;
    }
}

// Pins both sides of the boundary: 64 characters pass and 65 do not.
TEST(AlarmRulesTest, RefusesALongName) {
    ConditionError error;
    EXPECT_TRUE(parseAlarmRule(std::string(64, 'n') + "=V>1", error));
    EXPECT_FALSE(parseAlarmRule(std::string(65, 'n') + "=V>1", error));
    EXPECT_EQ(error.text(), "column 1: the name is longer than 64 characters");
}

// The alarms on the ticks of a 1-second timer on virtual time, the meter played as a script of
// one word a second, as in the clock conditions' test:
//   "14.612"      a fresh frame, that text in the voltage, current and power boxes alike
//   "12/5.1/-"    a fresh frame: volts / amps / watts ("-" keeps the box as it was)
//   "stale"       the meter silent, the watchdog's zeros on screen, the port open
//   "away"        the port lost, zeros on screen
//   "back"        the port open again, no frame yet
// Each raise is kept as "+NAME@SECOND", each clear as "-NAME@SECOND".
class Rig {
public:
    explicit Rig(std::vector<AlarmRule> rules) : alarms(std::move(rules)) {
        housekeeping.onTick = [this] { tick(); };
        time.drive(housekeeping);
        // The alarms notify once per event, not once per tick, so reading lastEvent() here misses
        // nothing when two rules change on the same tick. The event carries the rule's index,
        // which is looked up for its name.
        subscription_ = alarms.changed.subscribe([this] {
            const AlarmEvent& event = alarms.lastEvent();
            events.push_back((event.raised ? "+" : "-") + alarms.rules()[event.rule].name + "@" +
                             std::to_string(time.nowMs() / kSecondMs));
        });
    }

    // Runs one tick per word, the first a full second after the start, so the first word of a new
    // rig is logged as "@1". Only the script position is reset: a second call would carry on with
    // the clock, readings and alarm states of the first.
    void play(const std::vector<std::string>& script) {
        script_ = script;
        next_ = 0;
        time.advance(static_cast<std::int64_t>(script.size()) * kSecondMs);
    }

    testing::VirtualTime time;
    platform::Timer housekeeping{1000};
    Alarms alarms;
    std::vector<std::string> events;

private:
    // The word is applied before the alarms see the tick, so an event's second is that of the word
    // that caused it. at() throws if the timer ever ticks past the end of the script.
    void tick() {
        apply(script_.at(next_++));
        alarms.tick(TickReadings{.portOpen = portOpen_,
                                 .portLosses = losses_,
                                 .framesDecoded = frames_,
                                 .fresh = fresh_,
                                 .volts = volts_,
                                 .amps = amps_,
                                 .watts = watts_,
                                 .ohms = "1.000"},
                    time.clock().now());
    }

    // Turns one word into the state of the port, the boxes and the counters. Only a reading word
    // raises the frame count.
    void apply(const std::string& word) {
        if (word == "stale" || word == "away" || word == "back") {
            volts_ = amps_ = watts_ = "0";
            // Only "stale" clears the fresh flag. "away" and "back" leave it set although the
            // boxes show zeros, so the alarms must tell those zeros from real readings by the port
            // state and the frame count.
            fresh_ = word != "stale";
            // A loss is counted on the change from open to lost, so "away" twice in a row is one
            // loss.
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
        // A word with one slash must have the second as well, since the text after it is taken as
        // the watts.
        const std::size_t second = word.find('/', first + 1);
        volts_ = word.substr(0, first);
        amps_ = word.substr(first + 1, second - first - 1);
        // Only a lone "-" keeps the old text; "-OVLD-" is stored like any reading.
        if (const std::string watts = word.substr(second + 1); watts != "-") {
            watts_ = watts;
        }
    }

    // Declared after alarms, so it is destroyed first, while the notifier it belongs to still
    // exists.
    platform::Notifier::Subscription subscription_;
    std::vector<std::string> script_;
    std::size_t next_ = 0;
    // A rig starts with the port open but no frame received, which is the state a silent rule
    // counts from when the script opens with "stale".
    bool portOpen_ = true;
    bool fresh_ = false;
    std::int64_t losses_ = 0;
    std::int64_t frames_ = 0;
    std::string volts_ = "0";
    std::string amps_ = "0";
    std::string watts_ = "0";
};

struct ScriptCase {
    const char* name;
    const char* rule;
    std::vector<std::string> script;
    std::vector<std::string> events;
};

TEST(AlarmRulesTest, RaisesAndClearsOnTheReadings) {
    // Crosses 14.6 again and again but never falls to 14.454, the default clear limit of V>14.6.
    // With the default band only the added 14.40 at second 9 clears the alarm; with a clear at
    // V<=14.6 each crossing is an event.
    const std::vector<std::string> hover =
        words({"14.58", "14.61", "14.59", "14.61", "14.60", "14.62", "14.57", "14.61"});
    // A hold is measured from the first matching tick, so "for 2s" needs three in a row: 14.7 at
    // seconds 4, 5 and 6 raises at 6. A stale tick restarts that count, while a lost port only
    // suspends it: matches at 1 and 2, then "away" and "back", raise on the next match at 5.
    // Silence instead counts the ticks without a frame, so after a frame at 1 a rule of 3 s raises
    // at 4, and the next frame clears it at once.
    const ScriptCase cases[] = {
        {"hovering at the limit with the default band raises once",
         "hot=V>14.6",
         hover + words({"14.40"}),
         {"+hot@2", "-hot@9"}},
        {"hovering at the limit without a band flaps",
         "hot=V>14.6 clear V<=14.6",
         hover,
         {"+hot@2", "-hot@3", "+hot@4", "-hot@5", "+hot@6", "-hot@7", "+hot@8"}},
        {"an explicit clear band",
         "hot=V>14.6 clear V<14.4",
         hover + words({"14.45", "14.40", "14.39"}),
         {"+hot@2", "-hot@11"}},
        {"the hold time",
         "hot=V>14.6 for 2s",
         words({"14.7", "14.7", "14.5", "14.7", "14.7", "14.7", "14.7"}),
         {"+hot@6"}},
        {"the default clear holds as long as the raise",
         "hot=V>14.6 for 2s",
         repeat("14.7", 3) + words({"14.0", "14.0", "14.7"}) + repeat("14.0", 3),
         {"+hot@3", "-hot@9"}},
        {"a clear with a hold time of its own",
         "hot=V>14.6 clear V<14.4 for 3s",
         words({"14.7", "14.3", "14.3", "14.5", "14.3", "14.3", "14.3", "14.3"}),
         {"+hot@1", "-hot@8"}},
        {"raised at start", "low=V<11.8 for 2s", repeat("11.2", 4), {"+low@3"}},
        {"-OVLD- is above any limit",
         "hot=W>60",
         words({"1/1/50", "1/1/-OVLD-", "1/1/59"}),
         {"+hot@2", "-hot@3"}},
        {"-OVLD- is never below a limit",
         "low=W<1",
         words({"1/1/-OVLD-", "1/1/-OVLD-", "1/1/0.5"}),
         {"+low@3"}},
        {"-OVLD- clears a low alarm",
         "low=W<1 clear W>2",
         words({"1/1/0.5", "1/1/-OVLD-"}),
         {"+low@1", "-low@2"}},
        {"the watchdog's zeros never raise a low alarm",
         "low=V<11.8",
         words({"12.5", "stale", "stale", "12.5"}),
         {}},
        {"the watchdog's zeros break the hold",
         "hot=V>14.6 for 2s",
         words({"14.7", "14.7", "stale", "14.7", "14.7", "14.7"}),
         {"+hot@6"}},
        {"the watchdog's zeros do not clear",
         "hot=V>14.6",
         words({"14.7", "stale", "stale", "14.7"}),
         {"+hot@1"}},
        {"a lost port pauses the hold",
         "hot=V>14.6 for 2s",
         words({"14.7", "14.7", "away", "back", "14.7"}),
         {"+hot@5"}},
        {"a lost port's zeros do not clear",
         "hot=V>14.6",
         words({"14.7", "away", "back", "back"}),
         {"+hot@1"}},
        {"silence",
         "gone=silent for 3s",
         words({"12", "stale", "stale", "stale", "stale", "12"}),
         {"+gone@4", "-gone@6"}},
        {"silence of a lost port",
         "gone=silent for 2s",
         words({"12", "away", "away", "back", "12", "12"}),
         {"+gone@3", "-gone@5"}},
        {"silence from the start",
         "gone=silent for 2s",
         words({"stale", "stale", "stale"}),
         {"+gone@2"}},
        {"frames keep a silent rule quiet", "gone=silent for 2s", repeat("12", 5), {}},
    };
    // Each case gets its own rig, so its seconds count from zero and no alarm state leaks between
    // cases.
    for (const ScriptCase& c : cases) {
        Rig rig({rule(c.rule)});
        rig.play(c.script);
        EXPECT_EQ(rig.events, c.events) << c.name;
    }
}

// Events of the same tick come in the order of the rules, as with -hot and -load at second 4.
TEST(AlarmRulesTest, WatchesSeveralRulesEachOnItsReading) {
    Rig rig({rule("hot=V>14.6"), rule("fuse=A>5 for 1s"), rule("load=W>60")});
    rig.play(words({"14.7/1/14.7", "14.7/5.5/80", "14.7/5.5/80", "13/1/13", "13/1/13"}));
    // The current's clear holds for its raise's 1 s as well.
    EXPECT_EQ(rig.events, (std::vector<std::string>{"+hot@1", "+load@2", "+fuse@3", "-hot@4",
                                                    "-load@4", "-fuse@5"}));
}

// The 13 ticks give raises at 1, 6 and 12 and clears at 4 and 11. The longest spell is therefore
// 11 - 6 = 5 s, and the one still open at the end has lasted 13 - 12 = 1 s.
TEST(AlarmRulesTest, KeepsEachRulesRecord) {
    Rig rig({rule("hot=V>14.6"), rule("low=V<1")});
    rig.play(repeat("14.7", 3) + repeat("14", 2) + repeat("14.7", 5) + repeat("14", 1) +
             repeat("14.7", 2));
    const AlarmRecord& hot = rig.alarms.records()[0];
    EXPECT_EQ(hot.raises, 3);
    // Stops the test here if either time is unset, because both are dereferenced below.
    ASSERT_TRUE(hot.firstRaise && hot.lastRaise);
    EXPECT_EQ(hot.firstRaise->second, 1);
    EXPECT_EQ(hot.lastRaise->second, 12);
    EXPECT_EQ(hot.longestSpellSeconds, 5);
    EXPECT_TRUE(hot.raised);
    EXPECT_EQ(hot.spellSeconds, 1);
    const AlarmRecord& low = rig.alarms.records()[1];
    EXPECT_EQ(low.raises, 0);
    EXPECT_FALSE(low.firstRaise);
    EXPECT_FALSE(low.raised);
}

// The longest spell grows while the alarm is still raised, without waiting for a clear: raised at
// 1 and still up at 10 makes 9 s.
TEST(AlarmRulesTest, AnOpenSpellCountsToTheEnd) {
    Rig rig({rule("hot=V>14.6")});
    rig.play(repeat("14.7", 10));
    EXPECT_EQ(rig.alarms.records()[0].longestSpellSeconds, 9);
    EXPECT_TRUE(rig.alarms.records()[0].raised);
}

TEST(AlarmRulesTest, AnEventCarriesTheReadingsAndTheSpell) {
    Rig rig({rule("hot=V>14.6")});
    std::vector<AlarmEvent> seen;
    // Copies the event at each notification, because lastEvent() holds only the newest one.
    const auto keep = rig.alarms.changed.subscribe([&] { seen.push_back(rig.alarms.lastEvent()); });
    // The raise comes on tick 1 and the clear on tick 183, after 181 further ticks above the
    // limit, so the spell is 182 s. The texts must arrive as the boxes held them, with digits
    // unchanged.
    rig.play(words({"14.612/2.1/30.66"}) + repeat("14.7", 181) + words({"14.398/0.5/7.199"}));
    ASSERT_EQ(seen.size(), 2U);
    EXPECT_TRUE(seen[0].raised);
    EXPECT_EQ(seen[0].volts, "14.612");
    EXPECT_EQ(seen[0].amps, "2.1");
    EXPECT_EQ(seen[0].watts, "30.66");
    EXPECT_EQ(seen[0].ohms, "1.000");
    EXPECT_EQ(seen[0].at.second, 1);
    EXPECT_FALSE(seen[1].raised);
    EXPECT_EQ(seen[1].volts, "14.398");
    EXPECT_EQ(seen[1].spellSeconds, 182);
    EXPECT_EQ(spellText(seen[1].spellSeconds), "3 min 2 s");
}

// The largest unit that is not zero comes first, and every smaller one follows even when it is
// zero: 7205 s is 2 h 0 min 5 s.
TEST(AlarmRulesTest, SaysASpellInUnits) {
    const struct {
        std::int64_t seconds;
        const char* text;
    } cases[] = {{0, "0 s"},
                 {45, "45 s"},
                 {60, "1 min 0 s"},
                 {182, "3 min 2 s"},
                 {7205, "2 h 0 min 5 s"},
                 {93600, "1 d 2 h 0 min 0 s"}};
    for (const auto& c : cases) {
        EXPECT_EQ(spellText(c.seconds), c.text) << c.seconds;
    }
}

}  // namespace
}  // namespace pemvora::history
