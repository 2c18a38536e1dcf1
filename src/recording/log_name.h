#pragma once

#include <string_view>
#include <vector>

#include "recording/calendar.h"

namespace pemvora::recording {

// The dates whose daily log has this file name (a name, not a path), earliest first: none for
// a name the monitor never writes, one for most, two where month and day run together alike
// (QUMA2024115.csv is 15 January and 5 November 2024). Years 1970 to 9999.
std::vector<Date> datesOfLogName(std::string_view fileName);

}  // namespace pemvora::recording
