/*
 * Turns a settings file into the run it asks for and the messages the user gets about it.
 * readSettingsFile gathers the bytes and hands them to readSettingsText, which parses them, builds
 * the plan and collects complaints from the key check, the plan and the alarm rules in one
 * SaidLines. That collector puts them in file order and cuts the list short. A file that cannot be
 * read or parsed leaves the plan at its defaults. settingsMessage joins the finished lines into a
 * single text for a message box.
 */
#include "app/settings_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <system_error>
#include <utility>

#include "app/settings_keys.h"
#include "app/window_settings.h"
#include "history/alarm_rules.h"
#include "platform/files.h"
#include "platform/ini_text.h"
#include "platform/number_text.h"
#include "platform/sequential_file.h"
#include "platform/text_ops.h"

namespace pemvora::app {
namespace {

// The lines said of one file, in the order of their lines in it (a line of the whole file
// first): the first kSaidSettingsProblems, then how many more.
class SaidLines {
public:
    explicit SaidLines(const std::string& file) : file_(file) {}

    // `line` as placed: "FILE:N: ..." or "FILE: ...".
    void add(std::string line) { lines_.emplace_back(lineNumber(line), std::move(line)); }

    // Moves the collected lines out, so it is called once, after the last add. The sort is stable:
    // two messages about the same line keep the order in which they were added.
    std::vector<std::string> take() {
        std::stable_sort(lines_.begin(), lines_.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> said;
        for (auto& [number, line] : lines_) {
            // Reached only when a further line exists: ten lines are said in full, while thirteen
            // give the first ten and then "... and 3 more".
            if (said.size() == kSaidSettingsProblems) {
                said.push_back("... and " +
                               platform::intToText(static_cast<std::int64_t>(
                                   lines_.size() - kSaidSettingsProblems)) +
                               " more");
                break;
            }
            said.push_back(std::move(line));
        }
        return said;
    }

private:
    // The N of "FILE:N: ...", 0 for "FILE: ...".
    [[nodiscard]] int lineNumber(const std::string& line) const {
        // Starts just past "FILE:", so colons within the file's own name do not matter; for "FILE:
        // ..." the first character there is a space and the result stays 0. The bound on number
        // ends the loop after nine digits at the latest for a number without leading zeros, which
        // keeps the next multiplication within an int.
        int number = 0;
        for (std::size_t i = file_.size() + 1;
             i < line.size() && line[i] >= '0' && line[i] <= '9' && number < 100'000'000; ++i) {
            number = number * 10 + (line[i] - '0');
        }
        return number;
    }

    // Held by reference: the caller's string has to outlive this object.
    const std::string& file_;
    std::vector<std::pair<int, std::string>> lines_;
};

// The line of the section's header, or 0.
int headerLine(const std::vector<platform::SettingLine>& lines, std::string_view section) {
    // A header is an entry with an empty key. Where a section is opened twice, the first header
    // counts.
    for (const platform::SettingLine& line : lines) {
        if (line.key.empty() && line.section == section) {
            return line.line;
        }
    }
    return 0;
}

// The rules of the [alarm] section, one key a rule, in the file's order; a rule that cannot be
// used is left out, said with its line.
std::vector<history::AlarmRule> alarmRules(const platform::IniText& ini, const std::string& file,
                                           SaidLines& said) {
    std::vector<history::AlarmRule> rules;
    for (const platform::SettingLine& line : ini.lines) {
        if (line.section != "alarm" || line.key.empty()) {
            continue;
        }
        const std::string place = file + ":" + platform::intToText(line.line) + ": [alarm] ";
        // The lines give the order and the place, the parsed settings give the value, so both
        // entries of a repeated key look up the same value here.
        const std::string value = ini.settings->value("alarm", line.key).value_or("");
        if (!history::isAlarmName(line.key)) {
            said.add(place + platform::quotedValue(line.key) +
                     " cannot name an alarm (1 to 64 letters, digits, '-', '_' and '.'); the "
                     "alarm is left out");
            continue;
        }
        history::ConditionError error;
        std::optional<history::AlarmRule> rule = history::parseAlarmRule(value, error);
        std::string problem;
        if (!rule) {
            problem = error.text();
        } else if (rule->name != rule->text) {
            // The rule's name comes from the key, so a value for which the parser reports a name
            // different from the rule's text is refused rather than having one name silently
            // replace the other.
            problem = "the key names the alarm: give the rule alone after '='";
        } else if (std::any_of(rules.begin(), rules.end(),
                               [&line](const auto& known) { return known.name == line.key; })) {
            // Compares with the rules accepted so far, letter case included: the first one stays
            // and the repeat is left out.
            problem = "the alarm is given twice";
        }
        if (!problem.empty()) {
            std::string told = place;
            told.append(line.key)
                .append(" ")
                .append(platform::quotedValue(value))
                .append(": ")
                .append(problem)
                .append("; the alarm is left out");
            said.add(std::move(told));
            continue;
        }
        // The name must be the key before the rule is stored, because the duplicate test for later
        // lines compares against it.
        rule->name = line.key;
        rules.push_back(std::move(*rule));
    }
    return rules;
}

}  // namespace

SettingsReading readSettingsText(std::string_view text, const std::string& file,
                                 const SettingsSystem& system) {
    SettingsReading reading;
    const platform::IniText ini = platform::readIniText(text);
    // Zero means the text parsed. The return comes before anything uses ini.settings.
    if (ini.problemLine != 0) {
        reading.lines.push_back(file + ":" + platform::intToText(ini.problemLine) +
                                ": does not parse as an INI file (" + ini.problem +
                                "); starting without it");
        return reading;
    }
    SaidLines said(file);
    for (std::string& line : unknownSettings(ini.lines, file)) {
        said.add(std::move(line));
    }
    WindowSettings wanted = windowSettingsFrom(*ini.settings);
    const bool leftOut = !system.publishes && ini.settings->hasSection("mqtt");
    // Both the section's values and its problem are dropped before the plan is made, so the plan
    // cannot warn about publishing that this build does not do. Unknown keys in [mqtt] are still
    // reported, since they were collected above.
    if (!system.publishes) {
        wanted.mqtt.reset();
        wanted.mqttProblem.clear();
    }
    std::vector<std::string> warnings;
    reading.plan = windowRunPlan(wanted, system.environmentPassword, system.hostName, warnings);
    // Has to follow the assignment of the plan, which replaces the whole of it and would wipe the
    // alarms.
    reading.plan.alarms = alarmRules(ini, file, said);
    for (const std::string& warning : warnings) {
        // What stands in the way of publishing, besides the section's values, is said of
        // [mqtt] too: its password file, say.
        said.add(warning.starts_with('[') ? placedProblem(warning, ini.lines, file)
                                          : placedProblemIn("mqtt", warning, ini.lines, file));
    }
    if (leftOut) {
        said.add(file + ":" + platform::intToText(headerLine(ini.lines, "mqtt")) +
                 ": the [mqtt] section is left out: this Windows build does not publish to a "
                 "broker yet");
    }
    // Only now are the messages put in file order; they were added by kind, unknown settings
    // first, then alarms, then the plan's warnings.
    reading.lines = said.take();
    return reading;
}

SettingsReading readSettingsFile(const std::string& path, const SettingsSystem& system) {
    platform::SequentialFile file(path);
    std::string text;
    std::array<char, 4096> buffer{};
    // A read of zero bytes ends the loop at the end of the file and after a failure alike, so the
    // error is looked at again below. Text gathered before a failure is thrown away, never used as
    // half a settings file.
    while (!file.error()) {
        const std::size_t got = file.read(buffer.data(), buffer.size());
        if (got == 0) {
            break;
        }
        text.append(buffer.data(), got);
    }
    if (const std::error_code error = file.error()) {
        SettingsReading reading;
        // Nor is a file under a folder that is missing, or that is a file.
        if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) {
            // Sets the reason but adds no line: a caller that shows only the lines stays silent
            // about a missing file.
            reading.unusable = "does not exist";
            return reading;
        }
        // The wording serves twice: alone as the reason, and after the path as a sentence for the
        // user, "pemvora.conf is a directory; starting without it".
        reading.unusable = error == std::errc::is_a_directory              ? "is a directory"
                           : error == platform::FileFault::NotARegularFile ? "is not a regular file"
                                                                           : "cannot be read";
        reading.lines.push_back(path + " " + reading.unusable + "; starting without it");
        return reading;
    }
    return readSettingsText(text, path, system);
}

std::string settingsMessage(const std::string& file, const std::vector<std::string>& lines) {
    std::string message = "The settings file " + file +
                          " holds what the window cannot use; it starts without that:\n";
    const std::string placed = file + ":";
    for (const std::string& line : lines) {
        // The file is named once above: each line by its number alone.
        const std::size_t digits = line.starts_with(placed)
                                       ? line.find_first_not_of("0123456789", placed.size())
                                       : std::string::npos;
        const bool numbered = digits != std::string::npos && digits > placed.size() &&
                              line.compare(digits, 2, ": ") == 0;
        message += "\n" + (numbered ? "line " + line.substr(placed.size()) : line);
    }
    return message;
}

}  // namespace pemvora::app
