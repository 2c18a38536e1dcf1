#pragma once

#include <string>

#include "platform/line_chart.h"

namespace pemvora::app {

// Every character the window draws from texts of its own, each once, in UTF-8: the caption of
// every control of the layout, the chart's title and curve names, and printable ASCII, which
// holds the digits, point, signs and letters of every number text ("-OVLD-", "inf", an
// exponent), the port list's items and the fixed words of the tooltips. The Linux window's own
// faces are cut down to these (the Win32 window uses the system's); a text typed in, or a path
// in a tooltip, may hold others, which the system's fonts draw.
std::string windowGlyphs(const platform::LineChart& chart);

}  // namespace pemvora::app
