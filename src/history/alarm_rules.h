#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "history/clock_conditions.h"
#include "history/reading_condition.h"
#include "platform/clock.h"
#include "platform/notifier.h"

// Alarms: rules on the readings that raise and clear, for a charger that overshoots, a load past
// its fuse, a cell under its cut-off or a meter gone silent, in the language of the clock's
// conditions: "overcharge=V>14.6 for 2s clear V<14.4", "A>5 for 2s", "silent for 10s".
namespace pemvora::history {

// The share of the limit by which a rule without "clear" must come back before it clears: a
// reading that hovers at 14.6 V raises once at V>14.6 and clears below 14.454 V.
inline constexpr double kDefaultClearBand = 0.01;

// The longest name a rule takes, in bytes.
inline constexpr std::size_t kMaxAlarmNameBytes = 64;

// Whether `name` can name a rule: 1 to kMaxAlarmNameBytes letters, digits, '-', '_' and '.'.
bool isAlarmName(std::string_view name);

struct AlarmRule {
    // Letters, digits, '-', '_' and '.'; without "NAME=" the rule's text (after the name).
    std::string name;
    // The rule as written after "NAME=", without the spaces around it: "V>14.6 for 2s clear
    // V<14.4".
    std::string text;
    // "silent for D": no frame decoded, or the port away, for `silentSeconds`. Then `raiseWhen`
    // and `clearWhen` are unused.
    bool silent = false;
    std::int64_t silentSeconds = 0;
    ReadingCondition raiseWhen;
    // The given "clear" condition, or the default band: the opposite comparison at the limit
    // moved kDefaultClearBand of its size back, held for the raise's hold time.
    ReadingCondition clearWhen;
    bool clearGiven = false;
};

// Reads a rule: optionally "NAME=", then either a reading condition (parseReadingCondition)
// and optionally "clear" and a condition on the same reading, the other way round and not past
// the raise's limit, or "silent for DURATION" (1 s to 100 days). Gives the rule, or sets `error`
// (its column counting from the start of `text`) and gives nothing.
std::optional<AlarmRule> parseAlarmRule(std::string_view text, ConditionError& error);

// What a rule did in the run: its raises, the first and last raise, and its longest spell
// raised (a spell still open at the end counts to the end).
struct AlarmRecord {
    std::int64_t raises = 0;
    std::optional<platform::LocalTime> firstRaise;
    std::optional<platform::LocalTime> lastRaise;
    std::int64_t longestSpellSeconds = 0;
    bool raised = false;
    std::int64_t spellSeconds = 0;  // of the spell now open, while raised
};

// A raise or a clear, with the readings of its tick as the boxes show them.
struct AlarmEvent {
    std::size_t rule = 0;  // index into the rules
    bool raised = false;
    platform::LocalTime at;
    std::string volts;
    std::string amps;
    std::string watts;
    std::string ohms;
    std::int64_t spellSeconds = 0;  // of a clear: how long the alarm was raised
};

// Watches the rules on the ticks of 时钟2, after the housekeeping, as the clock's conditions do:
// a reading rule holds only on fresh ticks (the watchdog's zeros break its hold time, a port
// away pauses it), and -OVLD- reads as above any limit: it satisfies > and >=, never < or <=. A
// raised alarm stays raised while no fresh reading comes. A silent rule counts the ticks without
// a new frame, the port away or closed included, and clears at the first new frame.
class Alarms {
public:
    Alarms() = default;
    explicit Alarms(std::vector<AlarmRule> rules) { setRules(std::move(rules)); }

    // The rules watched from now on, each with a fresh record; before the first tick.
    void setRules(std::vector<AlarmRule> rules);

    [[nodiscard]] bool empty() const { return rules_.empty(); }
    [[nodiscard]] const std::vector<AlarmRule>& rules() const { return rules_; }
    [[nodiscard]] const std::vector<AlarmRecord>& records() const { return records_; }

    // One tick; `now` the local time of it. Raises `changed` once for each raise and clear, with
    // lastEvent() set to it, in the order of the rules.
    void tick(const TickReadings& readings, const platform::LocalTime& now);

    [[nodiscard]] const AlarmEvent& lastEvent() const { return lastEvent_; }
    // The event of each rule's last raise, in the order of the rules; a default event (its
    // `raised` false) for a rule not raised yet.
    [[nodiscard]] const std::vector<AlarmEvent>& lastRaises() const { return lastRaises_; }
    platform::Notifier changed;
    // Raised at the end of each tick, after its changes: what runs on the alarms' pace (their
    // programs) needs no timer of its own.
    platform::Notifier ticked;

private:
    struct Watch {
        std::int64_t held = 0;  // fresh ticks in a row on which the raise (or clear) holds
        std::int64_t silentTicks = 0;
    };
    using Sight = ReadingSight::Sight;
    void change(std::size_t index, bool raised, const TickReadings& readings,
                const platform::LocalTime& now);

    std::vector<AlarmRule> rules_;
    std::vector<AlarmRecord> records_;
    std::vector<Watch> watches_;
    ReadingSight sight_;
    std::int64_t framesSeen_ = 0;
    AlarmEvent lastEvent_;
    std::vector<AlarmEvent> lastRaises_;
};

// The reading a raise or clear of `rule` is told by: the box of the rule's reading with its unit
// ("14.612 V", "-OVLD- W"); of a silent rule's raise, how long no frame came ("no frame for
// 10 s"), of its clear the voltage.
std::string alarmReadingText(const AlarmRule& rule, const AlarmEvent& event);

// "3 min 2 s", "45 s", "2 h 0 min 5 s", "1 d 2 h 0 min 0 s": how long a spell lasted.
std::string spellText(std::int64_t seconds);

}  // namespace pemvora::history
