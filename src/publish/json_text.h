#pragma once

#include <string>
#include <string_view>

// The few pieces of JSON the published messages are made of.
namespace pemvora::publish {

// True when `text` is a number as JSON writes it: "12.345", "-0.5", "0", "1e3"; not "012",
// "1.", ".5", "+1", " 1" or "-OVLD-".
bool isJsonNumber(std::string_view text);

// `text` unchanged when it is a JSON number, otherwise null: a box's reading as a number whose
// digits are exactly the box's.
std::string jsonNumberOrNull(std::string_view text);

// `text` (UTF-8) as a quoted JSON string, with quotes, backslashes and control characters
// escaped.
std::string jsonString(std::string_view text);

}  // namespace pemvora::publish
