#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A condition on one of the readings on screen, that starts or stops the elapsed-time clock:
// "V<3.0", "A>0.05", "W>=12.5", "V<3.0 for 10s".
namespace pemvora::history {

// Which box a condition reads: 电压显示框, 电流显示框 or 功率显示框.
enum class Reading { Volts, Amps, Watts };

enum class Comparison { Below, AtMost, Above, AtLeast };

// The longest hold time a condition takes: 100 days, as long as the clock counts.
inline constexpr std::int64_t kMaxHoldSeconds = 100LL * 24 * 3600;

struct ReadingCondition {
    Reading reading = Reading::Volts;
    Comparison comparison = Comparison::Below;
    double threshold = 0.0;
    // How long the condition must hold without a break before it counts; 0 without "for".
    std::int64_t holdSeconds = 0;
    std::string text;  // as the user wrote it, without the spaces around it

    // True when `value` satisfies the comparison, with the 1e-7 margin of every threshold of
    // the program: "3.000" is not below 3.0, "2.999" is.
    [[nodiscard]] bool satisfiedBy(double value) const;
};

// Where and why a condition's text went wrong. The column counts characters from 1.
struct ConditionError {
    int column = 1;
    std::string message;  // "expected a number, found 'a'"

    // "column 3: expected a number, found 'a'"
    [[nodiscard]] std::string text() const;
};

// Reads a condition: a reading (V, A or W, either case), a comparison (<, <=, >, >=), a
// decimal number, and optionally "for" with a hold time, a duration as every option takes one
// (platform::parseDuration: "10", "10s", "5min", "2h", "1h30min"), which comes to a whole
// number of seconds from 1 s to 100 days. Spaces may stand between the parts. Gives the
// condition, or sets `error` and gives nothing.
std::optional<ReadingCondition> parseReadingCondition(std::string_view text, ConditionError& error);

}  // namespace pemvora::history
