#include "tools/command_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace pemvora::tools {

// from_chars skips no leading space and stops at the first character that does not fit, so the
// comparison with end is what rejects "7x". By then value already holds 7: use it only when the
// result is true.
bool parseInt(std::string_view text, int& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

bool parseSeconds(std::string_view text, double& value, double max) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // from_chars also accepts "inf" and "nan", hence the test for a finite value. Both 0 and max
    // are allowed.
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value) && value >= 0 &&
           value <= max;
}

std::string GivenOptions::add(std::string_view option) {
    if (std::find(given_.begin(), given_.end(), option) != given_.end()) {
        return std::string(option) + " was given twice";
    }
    given_.emplace_back(option);
    return {};
}

}  // namespace pemvora::tools
