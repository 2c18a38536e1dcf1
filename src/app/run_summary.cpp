/*
 * Gathers the state of a monitor into one RunSummary and spells that summary in two forms, a list
 * of readable lines and a single JSON object. summarizeRun is the step that reads the Monitor;
 * summaryLines and summaryJson work from the summary alone, so both tell the same figures. The
 * helpers come mostly in pairs, one for each form, for the ranges, the clock and the alarms. Where
 * there is nothing to tell, such as a range without frames or a clock never started, the lines say
 * so in words and the JSON holds null.
 */
#include "app/run_summary.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "platform/clock.h"
#include "platform/number_text.h"
#include "publish/json_text.h"

namespace pemvora::app {
namespace {

using platform::doubleToText;
using platform::intToText;

constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

// "16.0 s", or "7507.3 s (2 h 5 min 7 s)" from a minute on.
std::string durationText(double seconds) {
    std::string text = platform::fixedDecimals(seconds, 1) + " s";
    // The parts count whole seconds, so 7507.3 is split as 7507 while the text in front keeps its
    // decimal. Anything below 60, a negative value included, returns without the parts.
    auto left = static_cast<std::int64_t>(std::floor(seconds));
    if (left < kMinute) {
        return text;
    }
    std::string parts;
    // The units must run from the largest to the smallest, since each pass leaves only its
    // remainder to the next: 7507 gives 0 days, then 2 h with 307 left, 5 min with 7 left, and 7
    // s.
    for (const auto& [size, unit] :
         {std::pair{kDay, " d"}, std::pair{kHour, " h"}, std::pair{kMinute, " min"},
          std::pair{std::int64_t{1}, " s"}}) {
        const std::int64_t count = left / size;
        left %= size;
        // A unit that counts zero is skipped, except the seconds once a larger unit stands before
        // them: 3600 becomes "1 h 0 s" and 86460 becomes "1 d 1 min 0 s".
        if (count > 0 || (!parts.empty() && size == 1)) {
            parts += (parts.empty() ? "" : " ") + intToText(count) + unit;
        }
    }
    return text + " (" + parts + ")";
}

std::string rangeLine(const char* name, const meter::ReadingRange& range, const char* unit) {
    // The count decides, not the values, because 0 V or 0 A can be a real reading.
    if (range.count == 0) {
        return std::string(name) + ": no frame decoded";
    }
    return std::string(name) + ": min " + doubleToText(range.min) + ", mean " +
           doubleToText(range.shownMean()) + ", max " + doubleToText(range.max) + " " + unit;
}

std::string rangeJson(const meter::ReadingRange& range) {
    // With no frame counted the whole object gives way to null, so a reader of the JSON must test
    // for it before asking for min, mean or max.
    if (range.count == 0) {
        return "null";
    }
    return "{\"min\":" + doubleToText(range.min) + ",\"mean\":" + doubleToText(range.shownMean()) +
           ",\"max\":" + doubleToText(range.max) + "}";
}

// A total box's text as a JSON number.
std::string totalJson(const std::string& text) {
    // The text is parsed and written anew instead of being pasted in, so the JSON gets a bare
    // number without quotes.
    return doubleToText(platform::textToNumber(text));
}

std::string eventText(const history::ClockEvent& event) {
    return platform::dateTimeText(event.at) + " (" + intToText(event.secondsIntoRun) +
           " s into the run)";
}

std::string eventJson(const std::optional<history::ClockEvent>& event) {
    if (!event) {
        return "null";
    }
    return "{\"time\":" + publish::jsonString(platform::dateTimeText(event->at)) +
           ",\"seconds\":" + intToText(event->secondsIntoRun) + "}";
}

std::string numberJson(const std::optional<double>& value) {
    return value ? doubleToText(*value) : "null";
}

// Returns one line while the clock never started or still runs, and two once it has stopped. The
// stop reason and the totals are read only in the stopped case.
std::vector<std::string> clockLines(const history::ClockRecord& clock) {
    if (!clock.started) {
        return {"clock: never started"};
    }
    std::string line = "clock: started " + eventText(*clock.started);
    if (!clock.stopped) {
        return {line + ", still running"};
    }
    line += ", stopped " + eventText(*clock.stopped) + " by " + clock.stopReason;
    std::string span =
        "at the stop: " + clock.wattHours + " Wh, " + clock.ampHours + " Ah; while the clock ran: ";
    // Both extremes must be present for either to be shown; with one missing, the line says there
    // was no fresh reading.
    if (clock.minVolts && clock.maxAmps) {
        span += "min " + doubleToText(*clock.minVolts) + " V, max " + doubleToText(*clock.maxAmps) +
                " A";
    } else {
        span += "no fresh reading";
    }
    return {line, span};
}

std::string clockJson(const history::ClockRecord& clock) {
    if (!clock.started) {
        return "null";
    }
    // The reason and the totals belong to the stop, so they are null while the clock runs. The two
    // extremes do not wait for it: each is given as soon as it exists, independently of the other,
    // whereas clockLines shows them only after the stop and only together.
    const bool stopped = clock.stopped.has_value();
    return "{\"started\":" + eventJson(clock.started) + ",\"stopped\":" + eventJson(clock.stopped) +
           ",\"stop_reason\":" + (stopped ? publish::jsonString(clock.stopReason) : "null") +
           ",\"watt_hours\":" + (stopped ? totalJson(clock.wattHours) : "null") +
           ",\"amp_hours\":" + (stopped ? totalJson(clock.ampHours) : "null") +
           ",\"min_voltage\":" + numberJson(clock.minVolts) +
           ",\"max_current\":" + numberJson(clock.maxAmps) + "}";
}

std::string alarmLine(const AlarmSummary& alarm) {
    const history::AlarmRecord& record = alarm.record;
    std::string line = "alarm " + alarm.name + " (" + alarm.rule + "): ";
    // The two times are tested along with the count because both are dereferenced below.
    if (record.raises == 0 || !record.firstRaise || !record.lastRaise) {
        return line + "never raised";
    }
    line += "raised " + intToText(record.raises) + (record.raises == 1 ? " time" : " times") +
            ", first " + platform::dateTimeText(*record.firstRaise);
    // After a single raise the first and the last are the same event, so the last is named only
    // from the second on.
    if (record.raises > 1) {
        line += ", last " + platform::dateTimeText(*record.lastRaise);
    }
    line += ", longest " + history::spellText(record.longestSpellSeconds);
    return record.raised ? line + ", still raised at the end" : line;
}

std::string timeJson(const std::optional<platform::LocalTime>& time) {
    return time ? publish::jsonString(platform::dateTimeText(*time)) : "null";
}

std::string alarmsJson(const std::vector<AlarmSummary>& alarms) {
    std::string json = "{";
    for (const AlarmSummary& alarm : alarms) {
        const history::AlarmRecord& record = alarm.record;
        // `json` starts as the opening brace alone, so a size above 1 means that a member is
        // already there and a comma is due. Without alarms the result is "{}", not null.
        json += (json.size() > 1 ? "," : "") + publish::jsonString(alarm.name) +
                ":{\"rule\":" + publish::jsonString(alarm.rule) +
                ",\"raises\":" + intToText(record.raises) +
                ",\"first_raise\":" + timeJson(record.firstRaise) +
                ",\"last_raise\":" + timeJson(record.lastRaise) +
                ",\"longest_seconds\":" + intToText(record.longestSpellSeconds) +
                ",\"raised_at_end\":" + (record.raised ? "true" : "false") + "}";
    }
    return json + "}";
}

}  // namespace

RunSummary summarizeRun(const Monitor& monitor, double seconds, const std::string& endedBy) {
    // Designated initializers must keep the order in which RunSummary declares its members. The
    // two totals are taken as the text of the form's boxes, which is why totalJson has to parse
    // them later.
    return RunSummary{.seconds = seconds,
                      .linesWritten = monitor.logStatus.linesWritten(),
                      .linesLost = monitor.logStatus.linesLost(),
                      .frames = monitor.frameTally(),
                      .port = monitor.portReconnect().tally(),
                      .portSilences = monitor.lineSilence().silences(),
                      .wattHours = monitor.form.瓦时显示框.text(),
                      .ampHours = monitor.form.安时显示框.text(),
                      .endedBy = endedBy,
                      .clock = monitor.clockConditions().record(),
                      .alarms = alarmSummaries(monitor.alarms())};
}

// Rules and records run in parallel: the record at index i belongs to the rule at index i. The
// summaries keep that order, and so do both output forms.
std::vector<AlarmSummary> alarmSummaries(const history::Alarms& alarms) {
    std::vector<AlarmSummary> summaries;
    for (std::size_t i = 0; i < alarms.rules().size(); ++i) {
        summaries.push_back(AlarmSummary{.name = alarms.rules()[i].name,
                                         .rule = alarms.rules()[i].text,
                                         .record = alarms.records()[i]});
    }
    return summaries;
}

std::vector<std::string> summaryLines(const RunSummary& summary) {
    // These eight lines appear in every summary, whatever happened in the run; the ones added
    // below depend on it.
    std::vector<std::string> lines{
        "ran " + durationText(summary.seconds),
        "log lines: " + intToText(summary.linesWritten) + " written, " +
            intToText(summary.linesLost) + " lost",
        "frames: " + intToText(summary.frames.decoded) + " decoded, " +
            intToText(summary.frames.noise) + " dropped as noise",
        "port: lost " + intToText(summary.port.losses) + ", reopened " +
            intToText(summary.port.reopens),
        "port silent: " + intToText(summary.portSilences) +
            (summary.portSilences == 1 ? " time" : " times"),
        rangeLine("voltage", summary.frames.volts, "V"),
        rangeLine("current", summary.frames.amps, "A"),
        "totals: " + summary.wattHours + " Wh, " + summary.ampHours + " Ah",
    };
    // An empty `endedBy` means no line here and null in the JSON.
    if (!summary.endedBy.empty()) {
        lines.push_back("ended by " + summary.endedBy);
    }
    // The loop keeps the returned vector alive until it ends, so its strings can be moved out
    // instead of copied.
    for (std::string& line : clockLines(summary.clock)) {
        lines.push_back(std::move(line));
    }
    for (const AlarmSummary& alarm : summary.alarms) {
        lines.push_back(alarmLine(alarm));
    }
    return lines;
}

// Every key is written on every call, with null standing for a missing value, so a reader can
// count on a fixed set of top-level names. Free text goes through jsonString for its quotes, while
// numbers go in bare.
std::string summaryJson(const RunSummary& summary) {
    return "{\"seconds\":" + platform::fixedDecimals(summary.seconds, 1) +
           ",\"lines_written\":" + intToText(summary.linesWritten) +
           ",\"lines_lost\":" + intToText(summary.linesLost) +
           ",\"frames_decoded\":" + intToText(summary.frames.decoded) +
           ",\"frames_noise\":" + intToText(summary.frames.noise) +
           ",\"port_lost\":" + intToText(summary.port.losses) +
           ",\"port_reopened\":" + intToText(summary.port.reopens) +
           ",\"port_silent\":" + intToText(summary.portSilences) +
           ",\"voltage\":" + rangeJson(summary.frames.volts) +
           ",\"current\":" + rangeJson(summary.frames.amps) +
           ",\"watt_hours\":" + totalJson(summary.wattHours) +
           ",\"amp_hours\":" + totalJson(summary.ampHours) + ",\"ended_by\":" +
           (summary.endedBy.empty() ? "null" : publish::jsonString(summary.endedBy)) +
           ",\"clock\":" + clockJson(summary.clock) + ",\"alarms\":" + alarmsJson(summary.alarms) +
           "}";
}

}  // namespace pemvora::app
