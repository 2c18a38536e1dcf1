#include "tools/log_command.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "app/alarm_programs.h"
#include "app/monitor_run.h"
#include "app/publishing_setup.h"
#include "app/run_plan.h"
#include "app/run_summary.h"
#include "app/settings_file.h"
#include "history/alarm_rules.h"
#include "history/log_status.h"
#include "history/reading_condition.h"
#include "platform/child_process.h"
#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "platform/path_text.h"
#include "platform/serial_by_id.h"
#include "platform/text_ops.h"
#include "tools/log_host.h"
#include "tools/mqtt_arguments.h"

namespace pemvora::tools {

using platform::CommandLine;
using platform::kHelpOptions;
using platform::parseInt;
using platform::takeDuration;

namespace {

constexpr const char* kUsage =
    "usage: pemvora log (-p N | -d PATH) [--record] [--stopwatch] [--reconnect]\n"
    "                   [--log-dir DIR] [--summary FILE] [--for DURATION] [--resume]\n"
    "                   [--start-when COND] [--stop-when COND [--keep-logging]]\n"
    "                   [--alarm RULE]... [--alarm-exec PROGRAM [--alarm-arg ARG]...]\n"
    "                   [--settings FILE]\n"
    "%MQTT%"
    "\n"
    "The monitor without its window, for a machine with no display (a bench computer\n"
    "reached over SSH, a single-board computer beside the meter). It runs the window's own\n"
    "handlers and timers and opens port N (1 to 20) as the button 打开串口 does.\n"
    "An option's value follows it (--port 3) or is joined to it (--port=3, -p3).\n"
    "\n"
    "  -p, --port N  the port to open, as in the window's port list%PORTS%\n"
    "  -d, --device PATH  open the device PATH (%DEVICE%)\n"
    "                instead of port N's; an empty PATH leaves the choice to --port\n"
    "  --record      tick 保存记录数据为: one line a second into the daily log\n"
    "                QUMA<year><month><day>.csv, beside the pemvora executable while that\n"
    "                folder is writable%INSTALLED%, otherwise in %DOCUMENTS%\n"
    "  --stopwatch   start the elapsed-time clock, so the log's Wh and Ah grow\n"
    "  --resume      carry the elapsed-time clock and the Wh and Ah on from the end of\n"
    "                today's daily log, for a test cut off in its middle (a power cut);\n"
    "                without it a log that ends with totals is only said\n"
    "  --reconnect   after a failed open or a lost port, try again every 2 s%RELOOK%\n"
    "  --log-dir DIR write the daily log into DIR instead (created when missing)\n"
    "  --summary FILE at the end, write the run's summary into FILE as JSON as well\n"
    "  --for DURATION end after that long (a tick due at the very end still runs);\n"
    "                otherwise run until %STOPS%\n"
    "  --start-when COND  start the clock the first time COND holds, instead of at once\n"
    "                as --stopwatch does (so the two do not go together)\n"
    "  --stop-when COND   stop the clock once COND has held, and end the run, for a battery's\n"
    "                discharge or a charger's run nobody watches; needs --stopwatch or\n"
    "                --start-when\n"
    "  --keep-logging after --stop-when stopped the clock, go on logging until the end\n"
    "                (--for or a signal)\n"
    "                COND is V, A or W, one of < <= > >=, a number, and optionally 'for' and\n"
    "                a hold time, a DURATION of 1 s to 100 days, for which it must hold\n"
    "                without a break: 'V<3.0 for 10s', 'A>0.05', 'W>=12.5'. It reads the\n"
    "                boxes as the log writes them; the watchdog's zeros and -OVLD- never\n"
    "                satisfy it, and a lost port pauses the hold time.\n"
    "                DURATION is a number of seconds (10, 2.5) or numbers with the units\n"
    "                h, min and s, largest first: 10s, 10min, 2h, 1h30min.\n"
    "  --alarm RULE  raise an alarm when RULE holds, and clear it when its clear holds; may\n"
    "                be given again, one rule each. RULE is NAME= (optional), then a COND\n"
    "                and optionally 'clear' and a COND the other way on the same reading\n"
    "                ('overcharge=V>14.6 for 2s clear V<14.4'), or 'silent for DURATION'\n"
    "                (no frame decoded, or the port away, that long). Without 'clear' it\n"
    "                clears once the reading is 1 % of the limit back for the same hold\n"
    "                time; without NAME= the rule's text is its name. -OVLD- is above any\n"
    "                limit. Each raise and clear is said with the time and the reading.\n"
    "  --alarm-exec PROGRAM  run PROGRAM (no shell) at each raise and clear, one at a time\n"
    "                per alarm, with PEMVORA_ALARM, PEMVORA_STATE (raised or cleared),\n"
    "                PEMVORA_RULE, PEMVORA_VOLTAGE, PEMVORA_CURRENT, PEMVORA_POWER,\n"
    "                PEMVORA_RESISTANCE and PEMVORA_TIME in its environment; a change while\n"
    "                it runs waits, and of several only the latest. After 30 s it is asked\n"
    "                to end, after 35 s made to.\n"
    "  --alarm-arg ARG  an argument for PROGRAM; may be given again, one argument each\n";
constexpr const char* kSettingsUsage =
    "  --settings FILE  start from the run the window would make of the settings file FILE\n"
    "                (the window's own is %SETTINGS%): [port] reconnect,\n"
    "                [test] start-when, stop-when and resume, [alarm] (one key a rule, the\n"
    "                key its name)%MQTTKEYS%.\n"
    "                The other options add to it, and one given wins over the file's key:\n"
    "                --reconnect and --resume turn on what the file leaves off; --start-when\n"
    "                and --stop-when replace its own, --stopwatch its start-when, --alarm\n"
    "                the file's alarm of the same name%MQTTWINS%.\n"
    "                Unknown keys and values it cannot use are said with the file and line\n"
    "                and left out; a FILE that is missing or cannot be read is a usage error.\n"
    "                Without --settings no settings file is read.\n";
constexpr const char* kUsageEnd =
    "\n"
    "Each change of the port's state goes to standard error: opened (with the device, and\n"
    "the by-id name or link a loss waits for: 'port 1 is ...'), failed or lost (with the\n"
    "reason), reopened. Unless --reconnect, a port that does not open ends the run at once,\n"
    "and a lost port stays closed; the readings fall to 0 and the log and the clock go on.\n"
    "An open port that delivers no frame for 10 s (another program reads the line, say) is\n"
    "said once, and again when frames come back; the log goes on with the watchdog's zeros.\n"
    "While lines of the log are lost (the file cannot be created, opened or written) a line\n"
    "with the reason goes to standard error, and another once a line is written again; the\n"
    "timers go on all the while.\n"
    "Each change of the broker link goes there too: connected, refused (with the broker's\n"
    "reason), unreachable, lost, reconnecting (after 1, 2, 4 ... 60 s).\n"
    "Exit code 0; 1 when the port never opened, a line of the log was lost or the summary\n"
    "could not be written; 2 for a usage error, or a settings file, a log folder, a summary\n"
    "file or MQTT options (a password file, say) that cannot be used, all found before the\n"
    "port opens; what the settings file holds that cannot be used is only said.\n"
    "\n"
    "At the end a summary goes to standard error: how long it ran, the log lines written\n"
    "and lost, the frames decoded and dropped as noise, how often the port was lost and\n"
    "reopened and how often it fell silent, the lowest, mean and highest voltage and current,\n"
    "the final Wh and Ah, what ended the run (--stop-when, --for, a signal, or the port never\n"
    "opened), and when the clock started and stopped and why, with the Wh and Ah at the stop\n"
    "and the lowest voltage and highest current while it ran. A run that --stop-when ends\n"
    "exits 0 as any other.\n";

constexpr const char* kMqttSynopsis =
    "                   [--mqtt URL [--mqtt-id ID] [--no-discovery] [--discovery-prefix P]\n"
    "                    [--mqtt-cafile FILE] [--mqtt-password-file FILE]]\n";
constexpr const char* kInstalledUsage =
    " and no installed program's (under /usr, /opt or\n"
    "                the install prefix)";
constexpr const char* kRelookUsage =
    "; once the\n"
    "                port has been open, only its own device: the /dev/serial/by-id/ name\n"
    "                of a USB adapter, else the COM<N> link (wherever it leads then) or\n"
    "                the device it was reached by, never the next serial port present";

// `text` with each %NAME% of `names` made its value.
std::string filledIn(std::string text,
                     std::initializer_list<std::pair<const char*, const char*>> names) {
    // Each search starts again at the beginning of the text, so a value must not contain its own
    // mark, or the loop would never end. With PORTS as " (pemvora ports)", "list%PORTS%" becomes
    // "list (pemvora ports)"; an empty value just removes the mark.
    for (const auto& [name, value] : names) {
        const std::string mark = std::string("%") + name + "%";
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
            text.replace(at, mark.size(), value);
        }
    }
    return text;
}

// The help, with what differs between Linux and Windows.
std::string usage() {
    const LogHostFacts& facts = logHostFacts();
    return filledIn(kUsage, {{"MQTT", facts.publishes ? kMqttSynopsis : ""},
                             {"PORTS", facts.portLinks ? " (pemvora ports)" : ""},
                             {"RELOOK", facts.portLinks ? kRelookUsage : ""},
                             {"INSTALLED", facts.portLinks ? kInstalledUsage : ""},
                             {"DEVICE", facts.deviceExample},
                             {"DOCUMENTS", facts.documentsFolder},
                             {"STOPS", facts.stopRequests}}) +
           (facts.publishes ? kMqttUsage : "") +
           filledIn(kSettingsUsage,
                    {{"SETTINGS", facts.settingsFile},
                     {"MQTTKEYS", facts.publishes ? ", and [mqtt]" : ""},
                     {"MQTTWINS", facts.publishes ? ";\n                --mqtt and its options "
                                                    "replace the whole [mqtt] section"
                                                  : ""}}) +
           kHelpOptions + kUsageEnd;
}

// Both ends are valid port numbers. The lower one also lets 0 stand for a port that was not given,
// and serves as the port number when just a device is named.
constexpr int kFirstPort = 1;
constexpr int kLastPort = 20;
// The end of --for is inclusive: a tick of 时钟2 due exactly then still writes its line.
constexpr int kEndGraceMs = 200;
// Longest --for a timer of Qt or Windows can hold, in seconds (about 23 days).
constexpr double kMaxSeconds = 2'000'000;

struct Options {
    int port = 0;
    bool record = false;
    bool stopwatch = false;
    bool reconnect = false;
    bool resume = false;
    std::optional<double> seconds;
    std::string device;  // empty: port `port` by number
    std::optional<std::string> logDirectory;
    std::optional<std::string> summaryFile;
    std::optional<history::ReadingCondition> startWhen;
    std::optional<history::ReadingCondition> stopWhen;
    bool keepLogging = false;
    std::optional<std::string> settingsFile;
    MqttArguments mqtt;
    std::vector<history::AlarmRule> alarms;
    std::optional<std::string> alarmExec;
    std::vector<std::string> alarmArgs;
};

// Reads the condition of `flag`; sets `problem` when it does not parse.
std::optional<history::ReadingCondition> conditionOf(const std::string& flag,
                                                     const std::string& value,
                                                     std::string& problem) {
    // `problem` is left alone on success. The option handlers return it as their own result, where
    // an empty text accepts the value and any other text is the reason for refusing it.
    history::ConditionError error;
    std::optional<history::ReadingCondition> condition =
        history::parseReadingCondition(value, error);
    if (!condition) {
        problem = flag + " '" + value + "': " + error.text();
    }
    return condition;
}

// What is wrong with the clock's options of the command line, with the settings file's plan
// `file`: the empty text when nothing is.
std::string planProblem(const Options& options, const app::RunPlan& file) {
    if (options.stopWhen && !options.stopwatch && !options.startWhen && !file.startWhen) {
        return options.settingsFile
                   ? "--stop-when needs a clock to stop: give --stopwatch or --start-when, or "
                     "start-when in the settings file's [test]"
                   : "--stop-when needs a clock to stop: give --stopwatch or --start-when";
    }
    if (options.alarmExec && options.alarms.empty() && file.alarms.empty()) {
        return options.settingsFile ? "--alarm-exec needs an alarm: give --alarm, or [alarm] "
                                      "in the settings file"
                                    : "--alarm-exec needs an alarm: give --alarm";
    }
    if (options.keepLogging && !options.stopWhen && !file.stopWhen) {
        return options.settingsFile ? "--keep-logging goes with --stop-when, or stop-when in "
                                      "the settings file's [test]"
                                    : "--keep-logging goes with --stop-when";
    }
    return {};
}

// The run of the settings file's plan `file` with the command line's `options` added: a flag
// turns on what the file leaves off, and an option given wins over the file's key. What only
// the command line says (the port, the log folder, recording) is its alone.
app::RunPlan withOptions(app::RunPlan file, const Options& options) {
    app::RunPlan plan = std::move(file);
    plan.logDirectory = options.logDirectory.value_or("");
    plan.device = options.device;
    plan.openPort = std::max(options.port, kFirstPort);
    plan.reconnect = plan.reconnect || options.reconnect;
    plan.resume = plan.resume || options.resume;
    plan.record = options.record;
    plan.stopwatch = options.stopwatch;
    if (options.startWhen || options.stopwatch) {
        plan.startWhen = options.startWhen;
    }
    if (options.stopWhen) {
        plan.stopWhen = options.stopWhen;
    }
    for (const history::AlarmRule& rule : options.alarms) {
        const auto same =
            std::find_if(plan.alarms.begin(), plan.alarms.end(),
                         [&rule](const auto& known) { return known.name == rule.name; });
        if (same != plan.alarms.end()) {
            *same = rule;
        } else {
            plan.alarms.push_back(rule);
        }
    }
    return plan;
}

// The command line of `pemvora log`, filling `options`.
CommandLine commandLine(Options& options) {
    CommandLine line("pemvora log", usage());
    line.option("port", 'p',
                [&options](const std::string& value) -> std::string {
                    if (!parseInt(value, options.port) || options.port < kFirstPort ||
                        options.port > kLastPort) {
                        return "--port needs a port number from 1 to 20, not " +
                               platform::quotedValue(value);
                    }
                    return {};
                })
        .option("device", 'd',
                [&options](const std::string& value) -> std::string {
                    options.device = value;
                    return {};
                })
        .flag("record", 0, [&options] { options.record = true; })
        .flag("stopwatch", 0, [&options] { options.stopwatch = true; })
        .flag("reconnect", 0, [&options] { options.reconnect = true; })
        .flag("resume", 0, [&options] { options.resume = true; })
        .flag("keep-logging", 0, [&options] { options.keepLogging = true; })
        .option("start-when", 0,
                [&options](const std::string& value) -> std::string {
                    std::string problem;
                    options.startWhen = conditionOf("--start-when", value, problem);
                    return problem;
                })
        .option("stop-when", 0,
                [&options](const std::string& value) -> std::string {
                    std::string problem;
                    options.stopWhen = conditionOf("--stop-when", value, problem);
                    return problem;
                })
        .repeatable("alarm", 0,
                    [&options](const std::string& value) -> std::string {
                        history::ConditionError error;
                        std::optional<history::AlarmRule> rule =
                            history::parseAlarmRule(value, error);
                        if (!rule) {
                            return "--alarm " + platform::quotedValue(value) + ": " + error.text();
                        }
                        for (const history::AlarmRule& known : options.alarms) {
                            if (known.name == rule->name) {
                                return "--alarm " + platform::quotedValue(value) + ": the name " +
                                       platform::quotedValue(rule->name) + " is given twice";
                            }
                        }
                        options.alarms.push_back(std::move(*rule));
                        return {};
                    })
        .option("alarm-exec", 0,
                [&options](const std::string& value) -> std::string {
                    if (value.empty()) {
                        return "--alarm-exec needs a program";
                    }
                    options.alarmExec = value;
                    return {};
                })
        .repeatable("alarm-arg", 0,
                    [&options](const std::string& value) -> std::string {
                        options.alarmArgs.push_back(value);
                        return {};
                    })
        .option("log-dir", 0,
                [&options](const std::string& value) -> std::string {
                    if (value.empty()) {
                        return "--log-dir needs a folder";
                    }
                    options.logDirectory = value;
                    return {};
                })
        .option("summary", 0,
                [&options](const std::string& value) -> std::string {
                    if (value.empty()) {
                        return "--summary needs a file name";
                    }
                    options.summaryFile = value;
                    return {};
                })
        .option("settings", 0,
                [&options](const std::string& value) -> std::string {
                    if (value.empty()) {
                        return "--settings needs a file name";
                    }
                    options.settingsFile = value;
                    return {};
                })
        .option("for", 0, [&options](const std::string& value) -> std::string {
            double seconds = 0;
            std::string problem = takeDuration("--for", value, 0, kMaxSeconds, seconds);
            if (problem.empty()) {
                options.seconds = seconds;
            }
            return problem;
        });
    line.check([&options]() -> std::string {
        if (options.port == 0 && options.device.empty()) {
            return "--port or --device is required";
        }
        if (options.startWhen && options.stopwatch) {
            return "--start-when and --stopwatch both say when the clock starts: give one of them";
        }
        if (!options.alarmArgs.empty() && !options.alarmExec) {
            return "--alarm-arg goes with --alarm-exec";
        }
        // With a settings file, the clock's start and stop may come from it too: checked
        // once it is read (planProblem).
        if (options.settingsFile) {
            return {};
        }
        return planProblem(options, {});
    });
    if (logHostFacts().publishes) {
        options.mqtt.addTo(line);
    }
    return line;
}

// In a build that cannot publish, why the first MQTT option of `args` (up to a "--") is
// refused, in one line; empty when none is given or the build publishes.
std::string mqttOptionRefused(std::span<const std::string> args) {
    if (logHostFacts().publishes) {
        return {};
    }
    for (const std::string& arg : args) {
        if (arg == "--") {
            break;
        }
        // Cuts a joined value off: "--mqtt-id=bench" is compared as "--mqtt-id". Without a '='
        // find() gives npos and the whole argument is kept.
        const std::string name = arg.substr(0, arg.find('='));
        if (name.starts_with("--mqtt") || name == "--no-discovery" ||
            name == "--discovery-prefix") {
            return name + ": this build of pemvora does not publish to MQTT";
        }
    }
    return {};
}

// The flush matters when standard error is redirected to a buffered file or pipe: state changes
// can be hours apart and should be readable when they happen.
void say(std::FILE* err, const std::string& line) {
    std::fputs(("pemvora log: " + line + "\n").c_str(), err);
    std::fflush(err);
}

// Reports each change of 端口1's state: opened (reopened once it had been open before), failed
// or lost. Closing on the way (a stop before a start, or the stop that comes before a loss's
// reason) is no state of its own; a try that fails again for the same reason says nothing.
class PortReporter {
public:
    // `portName` names the port in the reports ("port 3").
    PortReporter(app::MonitorRun& run, std::string portName, std::FILE* err)
        : run_(run),
          portName_(std::move(portName)),
          err_(err),
          subscription_(run.monitor().form.端口1.changed.subscribe([this] { update(); })) {}

    // run() asks this twice: right after the start, to decide whether waiting makes sense, and at
    // the end for the exit code. It stays true after the port is lost.
    [[nodiscard]] bool everOpened() const { return everOpened_; }

private:
    // What was last reported, not the port's present state. Closed is just the starting value:
    // update() never goes back to it, so a port closed between two tries leaves the last report in
    // force.
    enum class State { Closed, Opened, Failed, Lost };

    void update() {
        const platform::SerialPort& port = run_.monitor().form.端口1;
        if (port.isOpen()) {
            // The notifier can fire again while the port is open; comparing with the last reported
            // state keeps "opened" to one line per opening.
            if (state_ != State::Opened) {
                state_ = State::Opened;
                say(err_, portName_ + (everOpened_ ? " reopened: " : " opened: ") +
                              run_.binding().devicePath());
                // Set after the message is built, so that the first opening says "opened" and
                // later ones "reopened".
                everOpened_ = true;
                reportStablePath();
            }
            return;
        }
        // A port closed on its way to the next try still holds the last reason: only a
        // failed port has one of its own.
        if (port.state() != platform::SerialPort::State::Failed) {
            return;
        }
        const std::string& reason = port.failureReason();
        // A failure counts as a loss only straight after an opening. Say the port is open and
        // fails with X, then two tries fail with Y: the reports are "lost: X" and "failed: Y", and
        // the second Y is silent because state and reason are both unchanged.
        const State next = state_ == State::Opened ? State::Lost : State::Failed;
        if (next == state_ && reason == reason_) {
            return;
        }
        state_ = next;
        reason_ = reason;
        say(err_, portName_ + (next == State::Lost ? " lost: " : " failed: ") + reason);
    }

    // The name a loss waits for, when it says more than the device's path: a by-id name or a
    // COM<n> link. Said again only when it changes.
    void reportStablePath() {
        const std::string stable = run_.binding().stableDevicePath();
        // The remembered name survives a loss, so a device that comes back with another path but
        // the same stable name is reported as reopened without repeating that name.
        if (stable != run_.binding().devicePath() && stable != saidStablePath_) {
            saidStablePath_ = stable;
            say(err_, portName_ + " is " + stable);
        }
    }

    app::MonitorRun& run_;
    std::string portName_;
    std::FILE* err_;
    platform::Notifier::Subscription subscription_;
    std::string saidStablePath_;
    State state_ = State::Closed;
    std::string reason_;
    bool everOpened_ = false;
};

// Reports when the open port goes silent (no frame for meter::kSilentSeconds: another program
// takes the bytes, say) and when frames come back; the monitor decides both.
class SilenceReporter {
public:
    SilenceReporter(app::Monitor& monitor, std::string portName, std::FILE* err)
        : monitor_(monitor),
          portName_(std::move(portName)),
          err_(err),
          subscription_(monitor.lineSilenceChanged.subscribe([this] {
              say(err_,
                  monitor_.lineSilence().changeText(portName_, monitor_.lastLineSilenceChange()));
          })) {}

private:
    app::Monitor& monitor_;
    std::string portName_;
    std::FILE* err_;
    platform::Notifier::Subscription subscription_;
};

// Reports when the daily log starts losing lines, with the reason, and when it is written
// again; the status keeps the counts.
class LogLossReporter {
public:
    LogLossReporter(app::MonitorRun& run, std::FILE* err)
        : run_(run),
          err_(err),
          subscription_(run.monitor().logStatus.changed.subscribe([this] { update(); })) {}

private:
    void update() {
        const history::LogStatus& status = run_.monitor().logStatus;
        // Reports just the changes between losing and not losing. The flag starts false, so a
        // notification without a loss says nothing.
        if (status.losing() == reportedLosing_) {
            return;  // a new reason within the same loss
        }
        reportedLosing_ = status.losing();
        if (status.losing()) {
            say(err_, status.lossText());
            return;
        }
        // Reached when a loss that was reported has ended. The count is that of the loss: 1 gives
        // "after 1 line lost", 3 gives "after 3 lines lost".
        const std::int64_t lost = status.lossLines();
        say(err_, "log written again from " + platform::dateTimeText(status.writtenAgainAt()) +
                      " on, after " + platform::intToText(lost) +
                      (lost == 1 ? " line lost" : " lines lost"));
    }

    app::MonitorRun& run_;
    std::FILE* err_;
    platform::Notifier::Subscription subscription_;
    bool reportedLosing_ = false;
};

// Reports each start and stop of the clock, and ends the run at a stop that the stop condition
// asked for, unless the log is to go on.
class ClockReporter {
public:
    // The monitor and the host are held by reference, so both must outlive the reporter; run()
    // declares them before it.
    ClockReporter(app::Monitor& monitor, LogHost& host, bool keepLogging, std::FILE* err)
        : monitor_(monitor),
          host_(host),
          keepLogging_(keepLogging),
          err_(err),
          subscription_(monitor.clockChanged.subscribe([this] { update(); })) {}

    // True once the stop condition has ended the run.
    [[nodiscard]] bool endedRun() const { return endedRun_; }

private:
    void update() {
        const history::ClockConditions& conditions = monitor_.clockConditions();
        const history::ClockRecord& record = conditions.record();
        // One notifier serves starts and stops, so the running flag tells them apart.
        // `record.started` is read without a test, so it has to be set before clockChanged fires
        // for a start.
        if (monitor_.historyGlobals.stopwatchRunning != 0) {
            // The condition's text is added when the clock has a start condition; with --stopwatch
            // the line ends after the time.
            const auto& startWhen = conditions.startWhen();
            say(err_, "clock started at " + platform::dateTimeText(record.started->at) +
                          (startWhen ? " on " + startWhen->condition().text : std::string()));
            return;
        }
        // The clock is not running and no stop is on record, so there is nothing to report.
        if (!record.stopped) {
            return;
        }
        say(err_, "clock stopped at " + platform::dateTimeText(record.stopped->at) + " by " +
                      record.stopReason + ": " + record.wattHours + " Wh, " + record.ampHours +
                      " Ah");
        // A stop for any other reason does not end the run from here. With --keep-logging even the
        // condition's stop is just reported, and the run goes on until --for or a signal.
        if (conditions.stoppedByCondition() && !keepLogging_) {
            // Set before the host is told to stop, so that run() can name --stop-when as the cause
            // once the loop returns.
            endedRun_ = true;
            host_.stop();
        }
    }

    app::Monitor& monitor_;
    LogHost& host_;
    bool keepLogging_;
    std::FILE* err_;
    platform::Notifier::Subscription subscription_;
    bool endedRun_ = false;
};

// Reports each raise and clear of an alarm with the time and the reading it read, and at the
// end each alarm still raised: none ends silently.
class AlarmReporter {
public:
    AlarmReporter(app::Monitor& monitor, std::FILE* err)
        : monitor_(monitor),
          err_(err),
          subscription_(monitor.alarms().changed.subscribe([this] { update(); })) {}

    void stillRaised() const {
        const history::Alarms& alarms = monitor_.alarms();
        for (std::size_t i = 0; i < alarms.rules().size(); ++i) {
            const history::AlarmRecord& record = alarms.records()[i];
            if (record.raised && record.lastRaise) {
                say(err_, "alarm " + alarms.rules()[i].name + " still raised at the end, since " +
                              platform::dateTimeText(*record.lastRaise) + " (" +
                              history::spellText(record.spellSeconds) + ")");
            }
        }
    }

private:
    void update() {
        const history::AlarmEvent& event = monitor_.alarms().lastEvent();
        const history::AlarmRule& rule = monitor_.alarms().rules()[event.rule];
        std::string line = "alarm " + rule.name + (event.raised ? " raised at " : " cleared at ") +
                           platform::dateTimeText(event.at) + ": " +
                           history::alarmReadingText(rule, event);
        if (!event.raised) {
            line += " after " + history::spellText(event.spellSeconds);
        }
        say(err_, line);
    }

    app::Monitor& monitor_;
    std::FILE* err_;
    platform::Notifier::Subscription subscription_;
};

// Waits for the alarms' programs still running at the end: they are asked to end, made to 2 s
// later, and waited for 2 s more. The reading path has ended: this wait holds up nothing.
void endAlarmPrograms(app::AlarmPrograms& programs) {
    constexpr auto kPoll = std::chrono::milliseconds(20);
    constexpr auto kWait = std::chrono::seconds(2);
    programs.finish();
    for (int round = 0; round < 2; ++round) {
        const auto until = std::chrono::steady_clock::now() + kWait;
        while (programs.running() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(kPoll);
            programs.poll();
        }
        if (!programs.running()) {
            return;
        }
        programs.forceToEnd();
    }
}

// Writes `text` and a line end as the whole of `path`; false when it cannot.
bool writeWholeFile(const std::string& path, const std::string& text) {
    // Any earlier content is replaced, and binary mode keeps the line end a plain "\n" on Windows
    // too.
    std::ofstream file(platform::pathOf(path), std::ios::binary | std::ios::trunc);
    file << text << '\n';
    // Closed before the test because buffered text may reach the disk only now: a full disk can
    // show up here and not at the `<<` above. A failed open sets the same fail state, so one test
    // covers all three steps.
    file.close();
    return !file.fail();
}

// Reports each change of the broker link.
class BrokerReporter {
public:
    BrokerReporter(app::MonitorRun& run, std::FILE* err)
        : run_(run),
          err_(err),
          subscription_(run.publishingChanged.subscribe([this] { update(); })) {}

private:
    void update() {
        const std::string status = run_.publishingStatus();
        // The notifier may fire without a new text; comparing with the last one said prevents
        // repeated lines. It starts empty, so an empty status is not reported either.
        if (status != said_) {
            said_ = status;
            say(err_, "mqtt: " + status);
        }
    }

    app::MonitorRun& run_;
    std::FILE* err_;
    platform::Notifier::Subscription subscription_;
    std::string said_;
};

int run(const Options& options, app::RunPlan plan, std::FILE* out, std::FILE* err) {
    const std::unique_ptr<LogHost> host = makeLogHost();
    // The plan's, which the settings file may have asked for.
    const bool reconnect = plan.reconnect;

    // The window's run, less the window.
    app::MonitorRun monitorRun(host->binding(), std::move(plan));
    app::Monitor& monitor = monitorRun.monitor();
    ClockReporter clockReporter(monitor, *host, options.keepLogging, err);
    const std::string portName = options.device.empty()
                                     ? "port " + platform::intToText(options.port)
                                     : "device " + options.device;
    PortReporter reporter(monitorRun, portName, err);
    const SilenceReporter silenceReporter(monitor, portName, err);
    const LogLossReporter lossReporter(monitorRun, err);
    BrokerReporter brokerReporter(monitorRun, err);
    const AlarmReporter alarmReporter(monitor, err);
    platform::SystemChildStarter childStarter;
    std::optional<app::AlarmPrograms> alarmPrograms;
    if (options.alarmExec) {
        alarmPrograms.emplace(
            monitor.alarms(), childStarter,
            app::AlarmProgram{.program = *options.alarmExec, .arguments = options.alarmArgs},
            std::vector<std::string>{app::kPasswordVariable},
            [err](const std::string& line) { say(err, line); });
    }
    monitorRun.start();
    if (const std::string notice = monitorRun.resumeNotice(); !notice.empty()) {
        say(err, notice);
    }
    if (options.record) {
        say(err, "recording into " + monitorRun.dailyLogPath());
    }

    const auto started = std::chrono::steady_clock::now();
    // A port that failed to open, with nothing to try it again, leaves nothing to wait for.
    const bool waited = reconnect || reporter.everOpened();
    if (waited) {
        host->runUntilStopped(
            options.seconds
                ? std::optional<int>(static_cast<int>(std::llround(*options.seconds * 1000)) +
                                     kEndGraceMs)
                : std::nullopt);
    }
    const std::chrono::duration<double> ran = std::chrono::steady_clock::now() - started;

    // Without the wait, what ended the run is the port's failure, whatever --for said.
    const std::string endedBy = !waited                    ? "the port never opened"
                                : clockReporter.endedRun() ? "--stop-when"
                                : host->stopWasAsked()     ? "a signal"
                                                           : "--for";
    monitor.stopClock(endedBy);
    monitorRun.shutDown();
    alarmReporter.stillRaised();
    if (alarmPrograms) {
        endAlarmPrograms(*alarmPrograms);
    }
    say(err, "stopped");
    const app::RunSummary summary = app::summarizeRun(monitor, ran.count(), endedBy);
    monitorRun.exit();
    for (const std::string& line : app::summaryLines(summary)) {
        say(err, line);
    }
    int status = reporter.everOpened() && summary.linesLost == 0 ? 0 : 1;
    if (options.summaryFile && !writeWholeFile(*options.summaryFile, app::summaryJson(summary))) {
        say(err, "cannot write the summary into " + *options.summaryFile);
        status = 1;
    }
    std::fflush(out);
    return status;
}

// Reads the command line `args` and what it names, before any port opens: the options into
// `options` and the run into `plan`. Returns the exit code when the run is not to start: after
// --help (0) or a usage error, or a settings file, log folder, summary file or MQTT setting
// that cannot be used (2).
std::optional<int> prepare(std::span<const std::string> args, std::FILE* out, std::FILE* err,
                           Options& options, app::RunPlan& plan) {
    if (const std::string refused = mqttOptionRefused(args); !refused.empty()) {
        std::fprintf(err, "pemvora log: %s\n", refused.c_str());
        return 2;
    }
    const CommandLine line = commandLine(options);
    if (const std::optional<int> status = line.parse(args, out, err)) {
        return status;
    }
    // The settings file, read as the window reads its own, and only when asked for: a logger
    // started by the service never publishes because a window's file says so.
    app::SettingsReading settings;
    if (options.settingsFile) {
        settings = app::readSettingsFile(
            *options.settingsFile,
            {std::getenv(app::kPasswordVariable), logHostName(), logHostFacts().publishes});
        if (!settings.unusable.empty()) {
            std::fprintf(err, "pemvora log: --settings %s: %s\n", options.settingsFile->c_str(),
                         settings.unusable.c_str());
            return 2;
        }
        if (const std::string problem = planProblem(options, settings.plan); !problem.empty()) {
            return line.refuse(err, problem);
        }
        for (const std::string& said : settings.lines) {
            say(err, said);
        }
    }
    // The log folder is made ready before the port opens: a folder that cannot be written
    // ends the run before it starts instead of losing every line.
    if (options.logDirectory) {
        std::error_code ec;
        const std::string dir =
            platform::textOf(std::filesystem::absolute(platform::pathOf(*options.logDirectory), ec)
                                 .lexically_normal());
        if (const std::string problem = platform::prepareLogDirectory(dir); !problem.empty()) {
            std::fprintf(err, "pemvora log: --log-dir %s: %s\n", dir.c_str(), problem.c_str());
            return 2;
        }
        options.logDirectory = dir;
    }
    // So is the summary's file, which would otherwise be found unwritable only at the end.
    if (options.summaryFile && !writeWholeFile(*options.summaryFile, "{}")) {
        std::fprintf(err, "pemvora log: --summary %s: cannot be written\n",
                     options.summaryFile->c_str());
        return 2;
    }
    plan = withOptions(std::move(settings.plan), options);
    // --mqtt and its options stand for the whole of the file's [mqtt] section: a broker, its
    // user, password and CA go together.
    if (const auto mqtt = options.mqtt.options()) {
        plan.publishing.emplace();
        plan.publishingProblem.clear();
        const std::string problem = app::preparePublishing(
            *mqtt, std::getenv(app::kPasswordVariable), logHostName(), *plan.publishing);
        if (!problem.empty()) {
            return line.refuse(err, problem);
        }
    }
    // Two loggers of one machine, each on a device of its own, would otherwise share the id of
    // port 1, and with it one broker session that each takes from the other.
    if (plan.publishing && !options.device.empty() && plan.publishing->options.id.empty()) {
        const std::string byId = platform::serialByIdName(options.device);
        plan.publishing->options.id =
            publish::deviceMqttId(plan.publishing->hostName, byId.empty() ? options.device : byId);
    }
    return std::nullopt;
}

}  // namespace

std::optional<app::RunPlan> logRunPlan(std::span<const std::string> args, std::FILE* out,
                                       std::FILE* err, int& status) {
    Options options;
    app::RunPlan plan;
    if (const std::optional<int> end = prepare(args, out, err, options, plan)) {
        status = *end;
        return std::nullopt;
    }
    status = 0;
    return plan;
}

int runLog(std::span<const std::string> args, std::FILE* out, std::FILE* err) {
    Options options;
    app::RunPlan plan;
    if (const std::optional<int> status = prepare(args, out, err, options, plan)) {
        return *status;
    }
    return run(options, std::move(plan), out, err);
}

}  // namespace pemvora::tools
