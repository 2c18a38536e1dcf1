#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/readings.h"

namespace pemvora::recording {

// The six values of a data line, in the order of the line.
enum Quantity : std::size_t { kVoltage, kCurrent, kPower, kResistance, kEnergy, kCharge };
inline constexpr std::size_t kQuantities = 6;

// The unit field that follows each value on a data line.
inline constexpr std::array<std::string_view, kQuantities> kLogUnits = {"V", "A",  "W",
                                                                        "R", "Wh", "Ah"};

// One data line of the daily log, as read back.
struct LogLine {
    int secondOfDay = 0;  // from the time field, 0 to 86399
    // The value fields exactly as logged; they point into the line's bytes.
    std::array<std::string_view, kQuantities> texts;
    // The values as numbers; NaN for "-OVLD-".
    std::array<double, kQuantities> values{};
};

// Why a line is not a data line.
enum class LineFault {
    None,        // a whole data line
    Header,      // the header line the monitor writes first
    CutShort,    // fewer than 13 fields, or the file ends inside the line
    FieldCount,  // more than 13 fields
    Time,        // the first field is not a GBK time of day such as "14时30分5秒"
    Unit,        // a unit field is not V, A, W, R, Wh, Ah in its place
    Value,       // a value field is neither a decimal number nor "-OVLD-"
    Utf8,        // the text is UTF-8 (a converted copy of a log); the log is GBK
    Overlong,    // far longer than any data line
};

// The longest line that is read at all, in bytes; a data line is about 70.
inline constexpr std::size_t kLongestLine = 1024;

// Reads one line's bytes (without its LF; a CR before it is dropped here). `unterminated`
// says that the file ended inside the line, which then counts as cut short unless it is whole.
LineFault readLogLine(std::string_view bytes, bool unterminated, LogLine& line);

// What is wrong with a line, for a message: "cut short (7 of 13 fields)".
std::string describeFault(LineFault fault, std::string_view bytes);

}  // namespace pemvora::recording
