/*
 * Parses alarm rules from text and runs them against the readings once a tick. parseAlarmRule
 * splits off the name, then builds either a silent rule or a raise condition with a given or
 * default clear; its own errors leave through fail, with a column counted in characters. Alarms
 * keeps rules, records, watches and last raises in parallel vectors under one index. Its tick
 * judges the readings, advances the rules' counters and hands raises and clears to change, which
 * updates the event and the record and then notifies. Rules are to be set before the first tick.
 */
#include "history/alarm_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

#include "platform/decimal_ladder.h"
#include "platform/duration_text.h"
#include "platform/number_text.h"
#include "platform/readings.h"
#include "platform/text_ops.h"

namespace pemvora::history {
namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

// The ASCII ranges are spelled out, so a byte of a multi-byte character ends a name whatever the
// locale. '=', '<' and '>' are absent, which lets parseAlarmRule stop at them.
bool isNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
}

// Characters (not bytes) in `text`.
int characters(std::string_view text) {
    // Skips the bytes that continue a UTF-8 sequence (10xxxxxx), so "é", two bytes long, counts as
    // one.
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
    }));
}

std::size_t skipSpaces(std::string_view text, std::size_t at) {
    while (at < text.size() && isSpace(text[at])) {
        ++at;
    }
    return at;
}

// Whether the word `word` stands at `at` in `text`, spaces or the end after it.
bool wordAt(std::string_view text, std::string_view word, std::size_t at) {
    const std::size_t end = at + word.size();
    // starts_with is tested first: it proves that `end` lies within the text, which text[end]
    // relies on.
    return text.substr(at).starts_with(word) && (end == text.size() || isSpace(text[end]));
}

// Where the word `word` starts in `text`, standing alone (spaces or the ends around it), from
// `from` on; npos when it does not.
std::size_t findWord(std::string_view text, std::string_view word, std::size_t from) {
    // A match inside a longer word is passed over and the search goes on one byte later: in "V>1
    // clearly clear" the second "clear" is found.
    for (std::size_t at = text.find(word, from); at != std::string_view::npos;
         at = text.find(word, at + 1)) {
        const bool before = at == 0 || isSpace(text[at - 1]);
        const std::size_t end = at + word.size();
        const bool after = end == text.size() || isSpace(text[end]);
        if (before && after) {
            return at;
        }
    }
    return std::string_view::npos;
}

std::optional<AlarmRule> fail(std::string_view text, std::size_t at, std::string message,
                              ConditionError& error) {
    // Columns count from 1: with three characters before `at` the column is 4.
    error =
        ConditionError{.column = characters(text.substr(0, at)) + 1, .message = std::move(message)};
    return std::nullopt;
}

// The condition at `at` in `whole`, up to `end`; its error's column placed in `whole`.
std::optional<ReadingCondition> conditionAt(std::string_view whole, std::size_t at, std::size_t end,
                                            ConditionError& error) {
    std::optional<ReadingCondition> condition =
        parseReadingCondition(whole.substr(at, end - at), error);
    if (!condition) {
        // The parser counted from the start of its slice, so the characters ahead of it are added:
        // in "oc=V>x" column 3 of "V>x" becomes 6.
        error.column += characters(whole.substr(0, at));
    }
    return condition;
}

bool upward(Comparison comparison) {
    return comparison == Comparison::Above || comparison == Comparison::AtLeast;
}

const char* comparisonText(Comparison comparison) {
    switch (comparison) {
        case Comparison::Below:
            return "<";
        case Comparison::AtMost:
            return "<=";
        case Comparison::Above:
            return ">";
        case Comparison::AtLeast:
            return ">=";
    }
    return "";
}

const char* readingLetter(Reading reading) {
    switch (reading) {
        case Reading::Volts:
            return "V";
        case Reading::Amps:
            return "A";
        case Reading::Watts:
            return "W";
    }
    return "";
}

// The default clear of `raise`: back by kDefaultClearBand of the limit, for as long.
ReadingCondition defaultClear(const ReadingCondition& raise) {
    ReadingCondition clear;
    clear.reading = raise.reading;
    // The size of the limit is used so that a negative one also moves back: A>-2 clears at -2.02.
    // A limit of 0 gets no band.
    const double band = std::fabs(raise.threshold) * kDefaultClearBand;
    // V>14.6 has a band of 0.146 and clears at V<=14.454; a downward raise mirrors this with >=
    // and a limit moved up.
    clear.comparison = upward(raise.comparison) ? Comparison::AtMost : Comparison::AtLeast;
    clear.threshold = upward(raise.comparison) ? raise.threshold - band : raise.threshold + band;
    clear.holdSeconds = raise.holdSeconds;
    clear.text = std::string(readingLetter(clear.reading)) + comparisonText(clear.comparison) +
                 platform::doubleToText(clear.threshold);
    if (clear.holdSeconds > 0) {
        clear.text += " for " + platform::intToText(clear.holdSeconds) + "s";
    }
    return clear;
}

// A box's text as the value a rule compares: -OVLD- above any limit; nothing for a text that
// is no number.
std::optional<double> ruleValue(std::string_view text) {
    // Tested before shownNumber, which gives nothing for this text. Infinity lies above any finite
    // limit, so an overload can raise a W> rule and breaks the hold of a W< one.
    if (text == platform::kOverloadText) {
        return std::numeric_limits<double>::infinity();
    }
    return shownNumber(text);
}

}  // namespace

bool isAlarmName(std::string_view name) {
    // all_of is true for an empty range, hence the separate test for an empty name.
    return !name.empty() && name.size() <= kMaxAlarmNameBytes &&
           std::all_of(name.begin(), name.end(), isNameCharacter);
}

// `at` moves forward over the name while `text` stays whole, so error positions count from the
// start of the input.
std::optional<AlarmRule> parseAlarmRule(std::string_view text, ConditionError& error) {
    AlarmRule rule;
    std::size_t at = skipSpaces(text, 0);
    std::size_t nameEnd = at;
    while (nameEnd < text.size() && isNameCharacter(text[nameEnd])) {
        ++nameEnd;
    }
    const std::size_t equals = skipSpaces(text, nameEnd);
    if (nameEnd == at && equals < text.size() && text[equals] == '=') {
        return fail(text, at, "expected a name before '='", error);
    }
    // A name needs '=' right after its characters, spaces aside: in "V>=3" the scan stops at '>',
    // so V is not taken for a name.
    const bool named = nameEnd > at && equals < text.size() && text[equals] == '=';
    if (named) {
        if (nameEnd - at > kMaxAlarmNameBytes) {
            return fail(text, at, "the name is longer than 64 characters", error);
        }
        rule.name = text.substr(at, nameEnd - at);
        at = skipSpaces(text, equals + 1);
    }
    std::size_t end = text.size();
    while (end > at && isSpace(text[end - 1])) {
        --end;
    }
    rule.text = text.substr(at, end - at);
    if (rule.text.empty()) {
        return fail(text, at, "expected a condition or 'silent for DURATION', found the end",
                    error);
    }
    // Without a name the rule goes by its own text, such as "A>5 for 2s", which isAlarmName would
    // refuse.
    if (!named) {
        rule.name = rule.text;
    }

    if (wordAt(text.substr(0, end), "silent", at)) {
        rule.silent = true;
        const std::size_t forAt = skipSpaces(text, at + 6);
        if (!wordAt(text.substr(0, end), "for", forAt)) {
            return fail(text, forAt, "expected 'for' and a duration after 'silent'", error);
        }
        const std::size_t durationAt = skipSpaces(text, forAt + 3);
        platform::DurationError durationError;
        const std::optional<double> seconds =
            platform::parseDuration(text.substr(durationAt, end - durationAt), durationError);
        if (!seconds) {
            return fail(text, durationAt + durationError.offset, durationError.reason, error);
        }
        // The parsed duration is a double, so a whole number is recognised within
        // kThresholdMargin, and the rounded value is the one stored.
        const double whole = std::round(*seconds);
        if (std::fabs(*seconds - whole) >= platform::kThresholdMargin) {
            return fail(text, durationAt, "the silence must be a whole number of seconds", error);
        }
        // The range is tested on the double, ahead of the cast, because converting one too large
        // for std::int64_t is undefined.
        if (whole < 1 || whole > static_cast<double>(kMaxHoldSeconds)) {
            return fail(text, durationAt, "the silence must be from 1 s to 100 days", error);
        }
        rule.silentSeconds = static_cast<std::int64_t>(whole);
        return rule;
    }

    // The split comes before the parsing, so the raise condition is read up to "clear" and does
    // not see that word.
    const std::size_t clearAt = findWord(text.substr(0, end), "clear", at);
    std::optional<ReadingCondition> raise =
        conditionAt(text, at, clearAt == std::string_view::npos ? end : clearAt, error);
    if (!raise) {
        return std::nullopt;
    }
    rule.raiseWhen = std::move(*raise);
    if (clearAt == std::string_view::npos) {
        rule.clearWhen = defaultClear(rule.raiseWhen);
        return rule;
    }
    const std::size_t clearFrom = skipSpaces(text, clearAt + 5);
    std::optional<ReadingCondition> clear = conditionAt(text, clearFrom, end, error);
    if (!clear) {
        return std::nullopt;
    }
    if (clear->reading != rule.raiseWhen.reading) {
        return fail(text, clearFrom,
                    std::string("the clear must read ") + readingLetter(rule.raiseWhen.reading) +
                        " as the raise does",
                    error);
    }
    const bool up = upward(rule.raiseWhen.comparison);
    // With V>14.6 and a clear of V>14, a reading of 15 would meet both, and the alarm would raise
    // and clear by turns.
    if (upward(clear->comparison) == up) {
        return fail(
            text, clearFrom,
            std::string("the clear must compare the other way: ") + (up ? "< or <=" : "> or >="),
            error);
    }
    // Keeps the two conditions from overlapping: V>14.6 with a clear of V<15 would both hold at
    // 14.8. Equal limits pass.
    if (up ? platform::isAbove(clear->threshold, rule.raiseWhen.threshold)
           : platform::isBelow(clear->threshold, rule.raiseWhen.threshold)) {
        return fail(text, clearFrom,
                    std::string("the clear's limit must not be ") + (up ? "above" : "below") +
                        " the raise's " + platform::doubleToText(rule.raiseWhen.threshold),
                    error);
    }
    rule.clearWhen = std::move(*clear);
    rule.clearGiven = true;
    return rule;
}

void Alarms::setRules(std::vector<AlarmRule> rules) {
    rules_ = std::move(rules);
    // The vectors are sized with the rules because tick and change use one index for all of them.
    records_.assign(rules_.size(), AlarmRecord{});
    watches_.assign(rules_.size(), Watch{});
    lastRaises_.assign(rules_.size(), AlarmEvent{});
}

void Alarms::tick(const TickReadings& readings, const platform::LocalTime& now) {
    // Taken once a tick for all rules, since look remembers losses and frames from one call to the
    // next.
    const Sight sight = sight_.look(readings);
    const bool newFrame = readings.portOpen && readings.framesDecoded != framesSeen_;
    // Updated with the port closed too, so frames already counted then do not pass for new ones
    // later.
    framesSeen_ = readings.framesDecoded;
    for (std::size_t i = 0; i < rules_.size(); ++i) {
        const AlarmRule& rule = rules_[i];
        AlarmRecord& record = records_[i];
        Watch& watch = watches_[i];
        // Counted ahead of the checks, so the tick that clears belongs to the spell: raised on
        // tick 10 and cleared on tick 13 gives 3 s. Ticks without a fresh reading count as well.
        if (record.raised) {
            ++record.spellSeconds;
            record.longestSpellSeconds = std::max(record.longestSpellSeconds, record.spellSeconds);
        }
        if (rule.silent) {
            // A silent rule goes by frames alone. "silent for 10s" raises on the tenth tick in a
            // row without a new frame; the count runs on while raised, and the next frame sets it
            // to 0 and clears the alarm.
            if (newFrame) {
                watch.silentTicks = 0;
                if (record.raised) {
                    change(i, false, readings, now);
                }
            } else if (++watch.silentTicks >= rule.silentSeconds && !record.raised) {
                change(i, true, readings, now);
            }
            continue;
        }
        // `held` is left as it is, so the time gathered before the port went away still counts
        // afterwards.
        if (sight == Sight::Away) {
            continue;
        }
        // One counter serves both directions; the alarm's state picks the condition that feeds it.
        const ReadingCondition& condition = record.raised ? rule.clearWhen : rule.raiseWhen;
        const std::optional<double> value = ruleValue(readings.box(condition.reading));
        // The zeros of a silent meter would satisfy a rule such as V<3, so a stale tick breaks the
        // hold instead of being compared. For the same reason it cannot clear a raised alarm.
        if (sight == Sight::Stale || !value || !condition.satisfiedBy(*value)) {
            watch.held = 0;
            continue;
        }
        // The first tick that holds stands for 0 s: "for 2s" acts on the third in a row, a rule
        // without "for" on the first.
        if (++watch.held - 1 >= condition.holdSeconds) {
            // The opposite condition is watched from the next tick and must start from nothing.
            watch.held = 0;
            change(i, !record.raised, readings, now);
        }
    }
    ticked.notify();
}

void Alarms::change(std::size_t index, bool raised, const TickReadings& readings,
                    const platform::LocalTime& now) {
    AlarmRecord& record = records_[index];
    // The readings hold views, so the event copies the texts to outlast the tick. A raise reports
    // 0 s because the record still carries the length of the previous spell.
    lastEvent_ = AlarmEvent{.rule = index,
                            .raised = raised,
                            .at = now,
                            .volts = std::string(readings.volts),
                            .amps = std::string(readings.amps),
                            .watts = std::string(readings.watts),
                            .ohms = std::string(readings.ohms),
                            .spellSeconds = raised ? 0 : record.spellSeconds};
    if (raised) {
        ++record.raises;
        if (!record.firstRaise) {
            record.firstRaise = now;
        }
        record.lastRaise = now;
        record.raised = true;
        record.spellSeconds = 0;
        lastRaises_[index] = lastEvent_;
    } else {
        record.raised = false;
    }
    // Comes last, so that a listener reading records(), lastEvent() or lastRaises() finds this
    // change in them.
    changed.notify();
}

std::string spellText(std::int64_t seconds) {
    constexpr std::int64_t kMinute = 60;
    constexpr std::int64_t kHour = 60 * kMinute;
    constexpr std::int64_t kDay = 24 * kHour;
    std::string text;
    std::int64_t left = seconds;
    // Takes the largest unit first; once one is written the smaller ones follow even at zero. 7205
    // gives no days, 2 h with 5 left, 0 min and 5 s. Seconds are always written, so 0 gives "0 s".
    for (const auto& [size, unit] :
         {std::pair{kDay, " d"}, std::pair{kHour, " h"}, std::pair{kMinute, " min"},
          std::pair{std::int64_t{1}, " s"}}) {
        const std::int64_t count = left / size;
        left %= size;
        if (count > 0 || !text.empty() || size == 1) {
            text += (text.empty() ? "" : " ") + platform::intToText(count) + unit;
        }
    }
    return text;
}

std::string alarmReadingText(const AlarmRule& rule, const AlarmEvent& event) {
    if (rule.silent) {
        // A raise tells the rule's own duration, as the event's spellSeconds is 0 at that moment.
        return event.raised ? "no frame for " + spellText(rule.silentSeconds) : event.volts + " V";
    }
    switch (rule.raiseWhen.reading) {
        case Reading::Volts:
            return event.volts + " V";
        case Reading::Amps:
            return event.amps + " A";
        case Reading::Watts:
            return event.watts + " W";
    }
    return {};
}

}  // namespace pemvora::history
