#include "platform/duration_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "platform/text_ops.h"

namespace pemvora::platform {
namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The units from the largest down; a part's unit must come after the previous part's.
struct Unit {
    std::string_view name;
    double seconds;
};
constexpr Unit kUnits[] = {{"h", 3600}, {"min", 60}, {"s", 1}};
constexpr std::size_t kUnitCount = sizeof kUnits / sizeof kUnits[0];

// "s, min or h" for the units from `first` on, smallest first, as people list them.
std::string unitList(std::size_t first) {
    std::string list;
    for (std::size_t i = kUnitCount; i-- > first;) {
        if (!list.empty()) {
            list += i == first ? " or " : ", ";
        }
        list += kUnits[i].name;
    }
    return list;
}

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    void skipSpaces() {
        while (pos_ < text_.size() && isSpace(text_[pos_])) {
            ++pos_;
        }
    }
    [[nodiscard]] bool atEnd() const { return pos_ >= text_.size(); }
    [[nodiscard]] std::size_t pos() const { return pos_; }
    [[nodiscard]] bool atNumber() const {
        return !atEnd() &&
               (isDigit(text_[pos_]) ||
                (text_[pos_] == '.' && pos_ + 1 < text_.size() && isDigit(text_[pos_ + 1])));
    }

    // Digits with an optional point and fraction ("3", "3.", ".5", "2.5") and an optional
    // exponent ("1e1", "1E-3"), which is taken only when digits follow its "e". The caller has
    // seen atNumber(). Gives false, the position kept, when the number is out of range.
    bool takeNumber(double& value) {
        std::size_t end = pos_;
        while (end < text_.size() && isDigit(text_[end])) {
            ++end;
        }
        if (end < text_.size() && text_[end] == '.') {
            ++end;
            while (end < text_.size() && isDigit(text_[end])) {
                ++end;
            }
        }
        if (end < text_.size() && (text_[end] == 'e' || text_[end] == 'E')) {
            std::size_t exponent = end + 1;
            if (exponent < text_.size() && (text_[exponent] == '+' || text_[exponent] == '-')) {
                ++exponent;
            }
            if (exponent < text_.size() && isDigit(text_[exponent])) {
                end = exponent;
                while (end < text_.size() && isDigit(text_[end])) {
                    ++end;
                }
            }
        }
        const auto result = std::from_chars(text_.data() + pos_, text_.data() + end, value);
        if (result.ec != std::errc() || result.ptr != text_.data() + end || !std::isfinite(value)) {
            return false;
        }
        pos_ = end;
        return true;
    }

    // The letters from the current position: a unit, or what stands where one should.
    std::string_view takeWord() {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && isLetter(text_[pos_])) {
            ++pos_;
        }
        return text_.substr(start, pos_ - start);
    }

    // "'p'" for the character at the current position (all of it, when it is of several bytes),
    // or "the end".
    [[nodiscard]] std::string found() const {
        if (atEnd()) {
            return "the end";
        }
        std::size_t end = pos_ + 1;
        while (end < text_.size() && (static_cast<unsigned char>(text_[end]) & 0xC0U) == 0x80U) {
            ++end;
        }
        return quotedValue(text_.substr(pos_, end - pos_));
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

std::optional<double> fail(std::size_t offset, std::string reason, DurationError& error) {
    error = DurationError{.offset = offset, .reason = std::move(reason)};
    return std::nullopt;
}

}  // namespace

std::optional<double> parseDuration(std::string_view text, DurationError& error) {
    Reader reader(text);
    reader.skipSpaces();
    if (!reader.atNumber()) {
        return fail(reader.pos(),
                    std::string("expected a duration such as ") + kDurationExamples + ", found " +
                        reader.found(),
                    error);
    }
    double total = 0;
    std::size_t nextUnit = 0;  // the largest unit the next part may have
    bool first = true;
    while (true) {
        const std::size_t numberAt = reader.pos();
        double amount = 0;
        if (!reader.takeNumber(amount)) {
            return fail(numberAt, "the number is too large", error);
        }
        reader.skipSpaces();
        if (first && reader.atEnd()) {
            return amount;  // a bare number: seconds
        }
        first = false;
        const std::size_t unitAt = reader.pos();
        const std::string_view word = reader.takeWord();
        std::size_t unit = nextUnit;
        while (unit < kUnitCount && kUnits[unit].name != word) {
            ++unit;
        }
        if (word.empty() || unit == kUnitCount) {
            return fail(unitAt,
                        "expected a unit of " + unitList(nextUnit) + ", found " +
                            (word.empty() ? reader.found() : quotedValue(word)),
                        error);
        }
        total += amount * kUnits[unit].seconds;
        if (!std::isfinite(total)) {
            return fail(numberAt, "the duration is too long", error);
        }
        nextUnit = unit + 1;
        reader.skipSpaces();
        if (reader.atEnd()) {
            return total;
        }
        if (nextUnit == kUnitCount || !reader.atNumber()) {
            return fail(reader.pos(),
                        std::string(nextUnit == kUnitCount ? "expected the end"
                                                           : "expected a number or the end") +
                            ", found " + reader.found(),
                        error);
        }
    }
}

}  // namespace pemvora::platform
