#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/alarm_rules.h"
#include "platform/child_process.h"
#include "platform/notifier.h"

namespace pemvora::app {

// The program run at each raise and clear (`pemvora log --alarm-exec PROGRAM --alarm-arg ARG`),
// and how long it may run.
struct AlarmProgram {
    std::string program;
    std::vector<std::string> arguments = {};
    // Seconds (ticks of 时钟2) it may run; then it is asked to end (SIGTERM), and made to end
    // (SIGKILL) kAlarmProgramGraceSeconds later.
    std::int64_t limitSeconds = 30;
};

inline constexpr std::int64_t kAlarmProgramGraceSeconds = 5;

// The environment variables an alarm's program gets, in this order: PEMVORA_ALARM (the rule's
// name), PEMVORA_STATE (raised or cleared), PEMVORA_RULE (its text), PEMVORA_VOLTAGE,
// PEMVORA_CURRENT, PEMVORA_POWER, PEMVORA_RESISTANCE (the boxes' texts at the change: "14.612",
// "-OVLD-") and PEMVORA_TIME (the local time, "2027-01-03 14:30:05").
std::vector<std::pair<std::string, std::string>> alarmEnvironment(const history::AlarmRule& rule,
                                                                  const history::AlarmEvent& event);

// Runs the program for each raise and clear of `alarms`, one at a time per rule: a change that
// comes while the rule's program still runs waits, and of several only the latest is delivered
// once it ends (the others are coalesced, and said so with their count). Its end is looked for on
// each tick of the alarms (no timer, no signal handler, nothing that waits), and said with its
// status; so is a program that cannot start, and one that runs past its limit. What is said goes to
// `say`, one line each without "pemvora log: ". The alarms and the starter must outlive it.
class AlarmPrograms {
public:
    AlarmPrograms(history::Alarms& alarms, platform::ChildStarter& starter, AlarmProgram program,
                  std::vector<std::string> removedVariables,
                  std::function<void(const std::string&)> say);

    // Looks again at the running programs, as a tick does.
    void poll();
    // At the end of the run: no change is delivered any more (those waiting are said to be
    // dropped), and each program still running is asked to end. running() then tells when all
    // have; forceToEnd() ends the rest.
    void finish();
    void forceToEnd();
    [[nodiscard]] bool running() const;

    // Programs started so far, and changes coalesced.
    [[nodiscard]] std::int64_t started() const { return started_; }
    [[nodiscard]] std::int64_t coalesced() const { return coalesced_; }

private:
    struct Slot {
        std::unique_ptr<platform::ChildProcess> child;
        std::string state;  // "raised" or "cleared", of the running one
        std::int64_t ticks = 0;
        std::optional<history::AlarmEvent> waiting;
        std::int64_t changesWaiting = 0;
    };

    void changed(const history::AlarmEvent& event);
    void start(const history::AlarmEvent& event);
    void ended(std::size_t rule, const platform::ChildExit& exit);
    [[nodiscard]] std::string prefix(std::size_t rule) const;

    history::Alarms& alarms_;
    platform::ChildStarter& starter_;
    AlarmProgram program_;
    std::vector<std::string> removed_;
    std::function<void(const std::string&)> say_;
    std::vector<Slot> slots_;
    bool finished_ = false;
    std::int64_t started_ = 0;
    std::int64_t coalesced_ = 0;
    platform::Notifier::Subscription changes_;
    platform::Notifier::Subscription ticks_;
};

}  // namespace pemvora::app
