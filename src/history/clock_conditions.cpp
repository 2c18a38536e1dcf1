/*
 * Decides from the readings when the elapsed-time clock should start and stop, and records what it
 * did. ClockConditions::tick asks ReadingSight whether the boxes show the meter's own values,
 * feeds the ConditionHold now being watched and returns an action; it does not touch the clock.
 * The caller carries the action out and reports back through clockStarted and clockStopped, which
 * re-arm the stop condition and fill in the record.
 */
#include "history/clock_conditions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

#include "platform/readings.h"

namespace pemvora::history {

std::optional<double> shownNumber(std::string_view text) {
    if (text.empty() || text == platform::kOverloadText) {
        return std::nullopt;
    }
    double value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // The number must use up the whole text, so "12.5 V" gives nothing. from_chars also reads
    // "inf" and "nan", hence the test for a finite value.
    if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::string_view TickReadings::box(Reading reading) const {
    switch (reading) {
        case Reading::Volts:
            return volts;
        case Reading::Amps:
            return amps;
        case Reading::Watts:
            return watts;
    }
    return {};
}

bool ConditionHold::seen(std::string_view boxText) {
    const std::optional<double> value = shownNumber(boxText);
    if (!value || !condition_.satisfiedBy(*value)) {
        heldTicks_ = 0;
        return false;
    }
    ++heldTicks_;
    // The first tick that holds stands for 0 s, so "for 3s" is reached on the fourth. It stays
    // true while the condition holds; the flags in ClockConditions::tick prevent a second action.
    return heldSeconds() >= condition_.holdSeconds;
}

ClockConditions::ClockConditions(std::optional<ReadingCondition> startWhen,
                                 std::optional<ReadingCondition> stopWhen) {
    if (startWhen) {
        startWhen_.emplace(std::move(*startWhen));
    }
    if (stopWhen) {
        stopWhen_.emplace(std::move(*stopWhen));
    }
}

ReadingSight::Sight ReadingSight::look(const TickReadings& readings) {
    // The loss count also catches a port that went away and came back between two ticks. With 120
    // frames decoded at the loss, the sight stays Away until the count reaches 121.
    if (!readings.portOpen || readings.portLosses != lossesSeen_) {
        lossesSeen_ = readings.portLosses;
        framesAtLoss_ = readings.framesDecoded;
    }
    // A port that is away, or back without a frame yet, shows nothing of the meter: the zeros
    // in the boxes are the program's.
    if (!readings.portOpen || readings.framesDecoded == framesAtLoss_) {
        return Sight::Away;
    }
    return readings.fresh ? Sight::Fresh : Sight::Stale;
}

// `reached` is written on a fresh tick alone, so the caller must set it to false beforehand.
void ClockConditions::feed(ConditionHold& hold, Sight sight, const TickReadings& readings,
                           bool& reached) {
    switch (sight) {
        case Sight::Away:
            hold.paused();
            break;
        case Sight::Stale:
            hold.broken();
            break;
        case Sight::Fresh:
            reached = hold.seen(readings.box(hold.condition().reading));
            break;
    }
}

ClockConditions::Action ClockConditions::tick(const TickReadings& readings, bool running) {
    ++ticks_;
    // Called on every tick, even with no condition set, because look keeps state between calls.
    const Sight sight = sight_.look(readings);
    if (running && sight == Sight::Fresh) {
        if (const std::optional<double> volts = shownNumber(readings.volts)) {
            record_.minVolts = std::min(record_.minVolts.value_or(*volts), *volts);
        }
        if (const std::optional<double> amps = shownNumber(readings.amps)) {
            record_.maxAmps = std::max(record_.maxAmps.value_or(*amps), *amps);
        }
    }
    // The start condition is watched until the clock first runs, by its doing or a click.
    if (running) {
        startDone_ = true;
    }
    if (!startDone_ && startWhen_) {
        bool reached = false;
        feed(*startWhen_, sight, readings, reached);
        if (reached) {
            startDone_ = true;
            return Action::StartClock;
        }
    }
    if (running && stopWhen_ && !stopAsked_) {
        bool reached = false;
        feed(*stopWhen_, sight, readings, reached);
        if (reached) {
            stopAsked_ = true;
            return Action::StopClock;
        }
    }
    return Action::None;
}

// The lowest voltage, the highest current and ticks_ are not reset here, so they span all starts
// of the run.
void ClockConditions::clockStarted(const platform::LocalTime& at) {
    record_.latestStart = ClockEvent{.at = at, .secondsIntoRun = ticks_};
    if (!record_.started) {
        record_.started = record_.latestStart;
    }
    record_.stopped.reset();
    record_.stopReason.clear();
    stoppedByCondition_ = false;
    stopAsked_ = false;
    if (stopWhen_) {
        stopWhen_->broken();
    }
}

void ClockConditions::clockStopped(const platform::LocalTime& at, const std::string& reason,
                                   const std::string& wattHours, const std::string& ampHours) {
    record_.stopped = ClockEvent{.at = at, .secondsIntoRun = ticks_};
    // stopAsked_ is set only where stopWhen_ has a value, so the dereference below has a condition
    // to read.
    stoppedByCondition_ = stopAsked_;
    record_.stopReason = stopAsked_ ? stopWhen_->condition().text : reason;
    record_.wattHours = wattHours;
    record_.ampHours = ampHours;
}

}  // namespace pemvora::history
