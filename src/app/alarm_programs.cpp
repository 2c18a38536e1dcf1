/*
 * Runs the user's program at alarm changes and follows each run to its end without ever blocking
 * on it. Each rule has a slot, found by the rule's index, with room for one running child and one
 * waiting change. A change either starts the program or takes the waiting place; polling finds the
 * ends, and an end frees the slot for the change that waits. A shutdown calls finish(), then
 * poll() for as long as running() holds, and forceToEnd() for what is left.
 */
#include "app/alarm_programs.h"

#include <utility>

#include "platform/clock.h"
#include "platform/number_text.h"

namespace pemvora::app {

std::vector<std::pair<std::string, std::string>> alarmEnvironment(
    const history::AlarmRule& rule, const history::AlarmEvent& event) {
    // The readings and the time come from the event, not from the boxes as they stand now, so a
    // change that had to wait still hands its program the values of its own moment.
    return {
        {"PEMVORA_ALARM", rule.name},       {"PEMVORA_STATE", event.raised ? "raised" : "cleared"},
        {"PEMVORA_RULE", rule.text},        {"PEMVORA_VOLTAGE", event.volts},
        {"PEMVORA_CURRENT", event.amps},    {"PEMVORA_POWER", event.watts},
        {"PEMVORA_RESISTANCE", event.ohms}, {"PEMVORA_TIME", platform::dateTimeText(event.at)}};
}

// changes_ and ticks_ are declared last in the class, so the slots and say_ that their callbacks
// use exist before either subscription is made.
AlarmPrograms::AlarmPrograms(history::Alarms& alarms, platform::ChildStarter& starter,
                             AlarmProgram program, std::vector<std::string> removedVariables,
                             std::function<void(const std::string&)> say)
    : alarms_(alarms),
      starter_(starter),
      program_(std::move(program)),
      removed_(std::move(removedVariables)),
      say_(std::move(say)),
      slots_(alarms.rules().size()),
      changes_(alarms.changed.subscribe([this] { changed(alarms_.lastEvent()); })),
      ticks_(alarms.ticked.subscribe([this] { poll(); })) {}

std::string AlarmPrograms::prefix(std::size_t rule) const {
    return "alarm " + alarms_.rules()[rule].name + ": " + program_.program;
}

void AlarmPrograms::changed(const history::AlarmEvent& event) {
    if (finished_) {
        return;
    }
    // The rules may be set after the programs (MonitorRun::start sets them).
    if (slots_.size() < alarms_.rules().size()) {
        // Only grows, so running children keep their slots. It has to come before the reference
        // below is taken, since a resize can move the slots.
        slots_.resize(alarms_.rules().size());
    }
    Slot& slot = slots_[event.rule];
    if (slot.child) {
        // A newer change overwrites the waiting one but is still counted: if cleared, raised and
        // cleared arrive during one run, the last cleared waits with changesWaiting at 3.
        slot.waiting = event;
        ++slot.changesWaiting;
        return;
    }
    start(event);
}

void AlarmPrograms::start(const history::AlarmEvent& event) {
    Slot& slot = slots_[event.rule];
    const history::AlarmRule& rule = alarms_.rules()[event.rule];
    std::string error;
    slot.child = starter_.start(platform::ChildCommand{.program = program_.program,
                                                       .arguments = program_.arguments,
                                                       .environment = alarmEnvironment(rule, event),
                                                       .removed = removed_},
                                error);
    slot.state = event.raised ? "raised" : "cleared";
    slot.ticks = 0;
    // A failed start leaves the slot free. The change is reported and not tried again; the rule's
    // next change makes a new attempt.
    if (!slot.child) {
        say_("alarm " + rule.name + ": cannot run " + program_.program + " (" + slot.state +
             "): " + error);
        return;
    }
    ++started_;
}

void AlarmPrograms::ended(std::size_t rule, const platform::ChildExit& exit) {
    Slot& slot = slots_[rule];
    say_(prefix(rule) + " (" + slot.state + ") " + exit.text());
    slot.child.reset();
    // Once finished_ is set, a waiting change stays in the slot, where finish() finds it and
    // reports it as dropped.
    if (!slot.waiting || finished_) {
        return;
    }
    // Copied out because the slot's own event is cleared before start() reads it.
    const history::AlarmEvent next = *slot.waiting;
    const std::int64_t changes = slot.changesWaiting;
    slot.waiting.reset();
    slot.changesWaiting = 0;
    // One of the waiting changes gets its run and the others count as coalesced: 3 waiting add 2,
    // a single one adds 0 and is not announced.
    coalesced_ += changes - 1;
    if (changes > 1) {
        const std::string state = next.raised ? "raised" : "cleared";
        say_("alarm " + alarms_.rules()[rule].name + ": " + platform::intToText(changes) +
             (changes == 1 ? " change" : " changes") + " while its program ran, " +
             platform::intToText(changes - 1) + " coalesced; running it for the latest (" + state +
             ")");
    }
    start(next);
}

void AlarmPrograms::poll() {
    for (std::size_t rule = 0; rule < slots_.size(); ++rule) {
        Slot& slot = slots_[rule];
        if (!slot.child) {
            continue;
        }
        if (const std::optional<platform::ChildExit> exit = slot.child->poll()) {
            ended(rule, *exit);
            // ended() may have put a new child into this slot; its ticks are counted from the next
            // poll on.
            continue;
        }
        if (finished_) {
            continue;
        }
        // Comparing for equality makes each step happen once: with a limit of 30, the child is
        // asked to end at the 30th count and forced at the 35th. A direct call of poll() counts
        // like a tick.
        ++slot.ticks;
        if (slot.ticks == program_.limitSeconds) {
            say_(prefix(rule) + " (" + slot.state + ") still runs after " +
                 platform::intToText(program_.limitSeconds) + " s: asked to end");
            slot.child->askToEnd();
        } else if (slot.ticks == program_.limitSeconds + kAlarmProgramGraceSeconds) {
            say_(prefix(rule) + " (" + slot.state + ") still runs: made to end");
            slot.child->forceToEnd();
        }
    }
}

void AlarmPrograms::finish() {
    // Set before poll(), so that an end found now is reported without starting the waiting change.
    finished_ = true;
    poll();
    for (std::size_t rule = 0; rule < slots_.size(); ++rule) {
        Slot& slot = slots_[rule];
        if (slot.waiting) {
            say_("alarm " + alarms_.rules()[rule].name + ": the run ended before its program " +
                 "ran for the latest change (" + (slot.waiting->raised ? "raised" : "cleared") +
                 ")");
            slot.waiting.reset();
        }
        if (slot.child) {
            say_(prefix(rule) + " (" + slot.state + ") still runs at the end: asked to end");
            slot.child->askToEnd();
        }
    }
}

// Belongs after finish(): without finished_ set, the closing poll() could start a waiting change
// in a slot just freed. A child that turns out to have ended by itself is not forced.
void AlarmPrograms::forceToEnd() {
    for (std::size_t rule = 0; rule < slots_.size(); ++rule) {
        Slot& slot = slots_[rule];
        if (slot.child && !slot.child->poll()) {
            say_(prefix(rule) + " (" + slot.state + ") made to end");
            slot.child->forceToEnd();
        }
    }
    poll();
}

// A child counts as running until poll() has noticed its end, so a caller waiting for false has to
// keep polling.
bool AlarmPrograms::running() const {
    for (const Slot& slot : slots_) {
        if (slot.child) {
            return true;
        }
    }
    return false;
}

}  // namespace pemvora::app
