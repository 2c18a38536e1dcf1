/*
 * Turns text such as "V<3.0 for 10s" into a ReadingCondition and tests values against one. The
 * parser is a single left-to-right pass: a cursor over the text takes reading, comparison, number
 * and optional hold time in turn, and the first part that does not fit ends the parse. Errors take
 * their column from where the cursor stands, so it must not move past a fault before the failure
 * is reported. Once parsed, a condition answers for a value by itself; the hold time is only
 * stored here, not timed.
 */
#include "history/reading_condition.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/decimal_ladder.h"
#include "platform/duration_text.h"
#include "platform/number_text.h"
#include "platform/text_ops.h"

namespace pemvora::history {
namespace {

// Only blank and tab are skipped, so a line break inside a condition is reported as an unexpected
// character.
bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

// Plain comparisons work for every char value, whereas std::isdigit is undefined for a negative
// char, which a byte of a UTF-8 character can be.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the text left to right; on the first fault it keeps where and why.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    void skipSpaces() {
        while (pos_ < text_.size() && isSpace(text_[pos_])) {
            ++pos_;
        }
    }
    [[nodiscard]] bool atEnd() const { return pos_ >= text_.size(); }
    // At the end this gives '\0', which no reading letter matches, so an empty text fails with
    // "found the end" at column 1.
    [[nodiscard]] char peek() const { return atEnd() ? '\0' : text_[pos_]; }
    [[nodiscard]] std::size_t pos() const { return pos_; }
    // Does no bounds check: the caller passes a length it knows to be there.
    void take(std::size_t bytes) { pos_ += bytes; }

    // True when the text goes on with `word`, which is then taken.
    bool takeWord(std::string_view word) {
        // Near the end substr gives a shorter piece, which cannot equal the word. The match is
        // case-sensitive: "for" is taken, "FOR" is not.
        if (text_.substr(pos_, word.size()) != word) {
            return false;
        }
        pos_ += word.size();
        return true;
    }

    // A decimal number without exponent: an optional sign (when `signedNumber`), digits, and a
    // point with digits. Sets `value` and gives true, or leaves the position.
    bool takeNumber(double& value, bool signedNumber, std::string& why) {
        const std::size_t start = pos_;
        std::size_t end = pos_;
        if (signedNumber && end < text_.size() && (text_[end] == '+' || text_[end] == '-')) {
            ++end;
        }
        const std::size_t digitsStart = end;
        while (end < text_.size() && isDigit(text_[end])) {
            ++end;
        }
        bool digits = end > digitsStart;
        if (end < text_.size() && text_[end] == '.') {
            const std::size_t fractionStart = end + 1;
            std::size_t fractionEnd = fractionStart;
            while (fractionEnd < text_.size() && isDigit(text_[fractionEnd])) {
                ++fractionEnd;
            }
            // Digits on either side of the point are enough: ".5" passes here, while a lone "."
            // leaves digits false and is refused.
            if (fractionEnd > fractionStart) {
                digits = true;
                end = fractionEnd;
            } else if (digits) {
                end = fractionStart;  // "3." is 3
            }
        }
        if (!digits) {
            // Leaves why untouched, which is how the caller tells "no number here" from a number
            // that was found but could not be used.
            return false;
        }
        // from_chars takes no "+".
        const std::size_t from = text_[start] == '+' ? start + 1 : start;
        // The range stops at end, so in "1e5" only the "1" is converted; the "e" stays for the
        // next step, which refuses it.
        const auto result = std::from_chars(text_.data() + from, text_.data() + end, value,
                                            std::chars_format::fixed);
        if (result.ec != std::errc() || !std::isfinite(value)) {
            why = "the number is too large";
            return false;
        }
        pos_ = end;
        return true;
    }

    // Column of the current position, counting characters (not bytes) from 1.
    [[nodiscard]] int column() const {
        int column = 1;
        for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) {
            // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a character
            // of several bytes moves the column by one. In "V<a" the fault is at byte offset 2,
            // which gives column 3.
            if ((static_cast<unsigned char>(text_[i]) & 0xC0U) != 0x80U) {
                ++column;
            }
        }
        return column;
    }

    // "'a'" for the character at the current position, or "the end".
    [[nodiscard]] std::string found() const {
        if (atEnd()) {
            return "the end";
        }
        std::size_t end = pos_ + 1;
        // Takes the continuation bytes along, so that the message quotes a whole character and not
        // a torn one.
        while (end < text_.size() && (static_cast<unsigned char>(text_[end]) & 0xC0U) == 0x80U) {
            ++end;
        }
        return platform::quotedValue(text_.substr(pos_, end - pos_));
    }

private:
    // A view, not a copy: the text must outlive the reader.
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Sets the error and gives the empty result in one step, so that each fault in the parser is a
// single return.
std::optional<ReadingCondition> fail(const Reader& reader, std::string message,
                                     ConditionError& error) {
    error = ConditionError{.column = reader.column(), .message = std::move(message)};
    return std::nullopt;
}

std::optional<Reading> readingOf(char c) {
    switch (c) {
        case 'V':
        case 'v':
            return Reading::Volts;
        case 'A':
        case 'a':
            return Reading::Amps;
        case 'W':
        case 'w':
            return Reading::Watts;
        default:
            return std::nullopt;
    }
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

bool ReadingCondition::satisfiedBy(double value) const {
    switch (comparison) {
        case Comparison::Below:
            return platform::isBelow(value, threshold);
        case Comparison::AtMost:
            // Defined as the opposite of Above, so a value within the margin of the threshold
            // counts as equal: it satisfies AtMost and AtLeast, but neither Below nor Above.
            return !platform::isAbove(value, threshold);
        case Comparison::Above:
            return platform::isAbove(value, threshold);
        case Comparison::AtLeast:
            return !platform::isBelow(value, threshold);
    }
    // Reached only if comparison holds a value outside the enumerators.
    return false;
}

std::string ConditionError::text() const {
    return "column " + platform::intToText(column) + ": " + message;
}

std::optional<ReadingCondition> parseReadingCondition(std::string_view text,
                                                      ConditionError& error) {
    Reader reader(text);
    ReadingCondition condition;
    // Only the stored copy is trimmed. The reader works on the full text, so columns count leading
    // spaces too: in "  X<3" the fault is at column 3.
    condition.text = trimmed(text);

    reader.skipSpaces();
    const std::optional<Reading> reading = readingOf(reader.peek());
    if (!reading) {
        return fail(reader, "expected V, A or W, found " + reader.found(), error);
    }
    condition.reading = *reading;
    reader.take(1);

    reader.skipSpaces();
    // The two-character signs must be tried first: "<" would also match the start of "<=" and
    // leave "=" where the number is expected.
    if (reader.takeWord("<=")) {
        condition.comparison = Comparison::AtMost;
    } else if (reader.takeWord(">=")) {
        condition.comparison = Comparison::AtLeast;
    } else if (reader.takeWord("<")) {
        condition.comparison = Comparison::Below;
    } else if (reader.takeWord(">")) {
        condition.comparison = Comparison::Above;
    } else {
        return fail(reader, "expected <, <=, > or >=, found " + reader.found(), error);
    }

    reader.skipSpaces();
    std::string why;
    if (!reader.takeNumber(condition.threshold, true, why)) {
        return fail(reader, why.empty() ? "expected a number, found " + reader.found() : why,
                    error);
    }

    reader.skipSpaces();
    // Without "for" the condition is complete and holdSeconds keeps its default of 0.
    if (reader.atEnd()) {
        return condition;
    }
    if (!reader.takeWord("for")) {
        return fail(reader, "expected 'for' or the end, found " + reader.found(), error);
    }
    reader.skipSpaces();
    platform::DurationError durationError;
    const std::optional<double> hold =
        platform::parseDuration(text.substr(reader.pos()), durationError);
    if (!hold) {
        // The offset counts from the start of the duration, so it is added to a copy of the reader
        // standing there. In "V<3 for 1x" the duration starts at byte 8; an offset of 1 gives
        // column 10 of the whole condition.
        Reader at = reader;
        at.take(durationError.offset);
        return fail(at, durationError.reason, error);
    }
    const double exact = *hold;
    // 0.7min is 41.99999999999999 in binary: whole seconds are found with a margin.
    const double seconds = std::fabs(exact - std::round(exact)) < platform::kThresholdMargin
                               ? std::round(exact)
                               : exact;
    // The reader still stands at the start of the duration, so these three errors point there. The
    // order decides the message: 0.5 s is refused as too short, 1.5 s as not whole.
    if (seconds > static_cast<double>(kMaxHoldSeconds)) {
        return fail(reader, "the hold time is longer than 100 days", error);
    }
    if (seconds < 1) {
        return fail(reader, "the hold time must be at least 1 s", error);
    }
    if (seconds != std::round(seconds)) {
        return fail(reader, "the hold time must be a whole number of seconds", error);
    }
    // The checks above leave a whole number from 1 to 8640000, so the cast loses nothing.
    condition.holdSeconds = static_cast<std::int64_t>(seconds);
    return condition;
}

}  // namespace pemvora::history
