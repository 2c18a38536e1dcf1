#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "history/reading_condition.h"
#include "platform/clock.h"

// Starts and stops the elapsed-time clock on a reading, for a battery's discharge or a
// charger's run that nobody watches: "start the clock once A>0.05, stop it after V<3.0 for 10s".
namespace pemvora::history {

// What the conditions read on one tick of 时钟2, after the watchdog: the boxes' texts as the
// log writes them, and what tells a fresh reading from the watchdog's zeros and a lost port's.
struct TickReadings {
    bool portOpen = false;
    std::int64_t portLosses = 0;     // times the open port went away so far
    std::int64_t framesDecoded = 0;  // frames decoded so far
    bool fresh = false;              // the watchdog keeps the readings (readingsFresh)
    std::string_view volts;          // 电压显示框
    std::string_view amps;           // 电流显示框
    std::string_view watts;          // 功率显示框, which may read "-OVLD-"
    std::string_view ohms = {};      // 电阻显示框, for what an alarm tells

    // The box that shows `reading`.
    [[nodiscard]] std::string_view box(Reading reading) const;
};

// What one tick's boxes show of the meter, told from the port's losses and the frames decoded.
class ReadingSight {
public:
    enum class Sight {
        Away,   // the port is away, or back without a frame yet: the zeros are the program's
        Stale,  // the watchdog's zeros of a silent meter
        Fresh,  // the meter's own reading
    };
    Sight look(const TickReadings& readings);

private:
    std::int64_t lossesSeen_ = 0;
    // Frames decoded when the port was last seen away: until one more comes, a reopened port
    // shows no reading of its own.
    std::int64_t framesAtLoss_ = 0;
};

// A box's text as the number it shows, or nothing for "-OVLD-", the empty text or anything
// else that is not wholly a number.
std::optional<double> shownNumber(std::string_view text);

// How long one condition has held, tick by tick.
class ConditionHold {
public:
    explicit ConditionHold(ReadingCondition condition) : condition_(std::move(condition)) {}

    [[nodiscard]] const ReadingCondition& condition() const { return condition_; }

    // A fresh reading of the condition's box. True once the condition has held on every fresh
    // tick for its hold time: on its first tick that holds without "for", and `holdSeconds`
    // ticks later with it. A text that is no number ("-OVLD-") never holds.
    bool seen(std::string_view boxText);
    // A tick that read no fresh value (the watchdog's zeros): the hold starts over.
    void broken() { heldTicks_ = 0; }
    // A tick with the port away: the time held so far is kept, and grows again with the next
    // fresh reading.
    void paused() {}
    // Seconds the condition has held so far; -1 while it does not hold.
    [[nodiscard]] std::int64_t heldSeconds() const { return heldTicks_ - 1; }

private:
    ReadingCondition condition_;
    std::int64_t heldTicks_ = 0;  // fresh ticks in a row on which the condition held
};

// A start or stop of the clock: the local time and the seconds into the run (ticks of 时钟2
// since the start).
struct ClockEvent {
    platform::LocalTime at;
    std::int64_t secondsIntoRun = 0;
};

// What the clock did in this run: the first start, the last stop and why it came, the totals
// at the stop, and the lowest voltage and highest current read on fresh ticks while it ran.
struct ClockRecord {
    std::optional<ClockEvent> started;
    // The latest start: the first until the clock is started again after a stop.
    std::optional<ClockEvent> latestStart;
    std::optional<ClockEvent> stopped;
    std::string stopReason;  // the condition as given ("V<3.0 for 10s"), or what the caller says
    std::string wattHours;   // 瓦时显示框 at the stop
    std::string ampHours;    // 安时显示框 at the stop
    std::optional<double> minVolts;
    std::optional<double> maxAmps;
};

// Watches a start and a stop condition, either of them optional, on the ticks of 时钟2, and
// keeps the clock's record. The start condition counts once: the first time it holds while
// the clock stands, the clock is to start. The stop condition is watched while the clock runs,
// from each start afresh, and asks once a start for the clock to stop.
class ClockConditions {
public:
    enum class Action { None, StartClock, StopClock };

    ClockConditions() = default;
    ClockConditions(std::optional<ReadingCondition> startWhen,
                    std::optional<ReadingCondition> stopWhen);

    // One tick of 时钟2 after the housekeeping; `running` tells whether the clock runs. Gives
    // what to do to the clock now (a click of 按钮2).
    Action tick(const TickReadings& readings, bool running);

    // The clock was started or stopped, by a click, by an action of tick, or at the end of a run.
    // A stop that tick asked for carries its condition as the reason; any other the given one.
    void clockStarted(const platform::LocalTime& at);
    void clockStopped(const platform::LocalTime& at, const std::string& reason,
                      const std::string& wattHours, const std::string& ampHours);

    [[nodiscard]] const ClockRecord& record() const { return record_; }
    [[nodiscard]] const std::optional<ConditionHold>& startWhen() const { return startWhen_; }
    [[nodiscard]] const std::optional<ConditionHold>& stopWhen() const { return stopWhen_; }
    // True from the stop that the stop condition asked for.
    [[nodiscard]] bool stoppedByCondition() const { return stoppedByCondition_; }

private:
    using Sight = ReadingSight::Sight;
    static void feed(ConditionHold& hold, Sight sight, const TickReadings& readings, bool& reached);

    std::optional<ConditionHold> startWhen_;
    std::optional<ConditionHold> stopWhen_;
    bool startDone_ = false;
    bool stopAsked_ = false;
    bool stoppedByCondition_ = false;
    std::int64_t ticks_ = 0;
    ReadingSight sight_;
    ClockRecord record_;
};

}  // namespace pemvora::history
