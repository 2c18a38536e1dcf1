#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Durations as people write them, for every option and setting that takes one (pemvora log
// --for, pemvora sim --for, pemvora screenshot --every) and for the hold time of the clock's
// conditions ("V<3.0 for 10s").
namespace pemvora::platform {

// The forms a duration takes, as the usage errors and the help say them.
inline constexpr const char* kDurationExamples = "10, 10s, 10min, 2h or 1h30min";

// Where and why a duration's text went wrong.
struct DurationError {
    std::size_t offset = 0;  // bytes into the text, where the fault starts
    std::string reason;      // "expected a unit of s, min or h, found 'parsecs'"
};

// Reads a duration, in seconds:
// - a bare number is seconds: "10", "2.5", ".5", "1e1" (an exponent, as the options took before
//   they took units);
// - otherwise one or more parts of a number and a unit, the units h, min and s from the largest
//   down, each at most once: "10s", "1.5s", "10min", "2h", "1h30min", "1h 30min 5s", "2 h".
// Spaces and tabs may stand around and between the parts. A number after a unit needs its own
// unit ("1h30" is refused: 30 what?). No sign, so nothing negative. Any finite total, 0
// included: each caller says which range it takes. Gives the seconds, or sets `error` and gives
// nothing.
std::optional<double> parseDuration(std::string_view text, DurationError& error);

}  // namespace pemvora::platform
