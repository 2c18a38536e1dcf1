#pragma once

#include <limits>
#include <string>
#include <string_view>
#include <vector>

// The number arguments of the tools' command lines.
namespace pemvora::tools {

// A whole decimal number and nothing else ("7", "-3"; not "7x" or " 7").
bool parseInt(std::string_view text, int& value);

// A finite number of seconds from 0 to `max` and nothing else ("10", "0.5").
bool parseSeconds(std::string_view text, double& value,
                  double max = std::numeric_limits<double>::max());

// The options a command line has given so far: each may be given once, so that a second
// value never silently replaces the first.
class GivenOptions {
public:
    // The empty text the first time `option` is given; afterwards why the line is refused.
    [[nodiscard]] std::string add(std::string_view option);

private:
    std::vector<std::string> given_;
};

}  // namespace pemvora::tools
