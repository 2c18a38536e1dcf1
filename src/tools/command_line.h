#pragma once

#include <limits>
#include <string_view>

// The number arguments of the tools' command lines.
namespace pemvora::tools {

// A whole decimal number and nothing else ("7", "-3"; not "7x" or " 7").
bool parseInt(std::string_view text, int& value);

// A finite number of seconds from 0 to `max` and nothing else ("10", "0.5").
bool parseSeconds(std::string_view text, double& value,
                  double max = std::numeric_limits<double>::max());

}  // namespace pemvora::tools
