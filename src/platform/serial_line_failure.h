#pragma once

#include <string>
#include <string_view>

namespace pemvora::platform {

// The steps of opening a serial line once its device has opened, each of which the system can
// refuse.
enum class LineStep {
    ReadSettings,   // reading the line's present settings
    ApplySettings,  // the rate, 8 data bits, no parity, 1 stop bit, no flow control
    SetTimeouts,    // how long a read waits for bytes
};

// "invalid baud rate 0 for COM7" when no line can run at `baudRate` (0 or below: a baud rate
// text without digits reads as 0), the empty text otherwise. Which of the other rates a device
// takes only its driver can tell, when the line is set.
std::string baudRateProblem(int baudRate, std::string_view device);

// What failed, in words for the user, when the system refused `step` of opening `device` at
// `baudRate` for `reason` (the system's own words for its error):
// "cannot set COM7 to 2400 baud 8N1: invalid argument".
std::string lineStepFailure(LineStep step, std::string_view device, int baudRate,
                            std::string_view reason);

}  // namespace pemvora::platform
