/*
 * Builds the user's text for a serial line that cannot be set up, without touching the device.
 */
#include "platform/serial_line_failure.h"

#include "platform/number_text.h"

namespace pemvora::platform {

std::string baudRateProblem(int baudRate, std::string_view device) {
    if (baudRate > 0) {
        return {};
    }
    return "invalid baud rate " + intToText(baudRate) + " for " + std::string(device);
}

std::string lineStepFailure(LineStep step, std::string_view device, int baudRate,
                            std::string_view reason) {
    const std::string name(device);
    std::string what;
    // A new LineStep needs its own case here, or `what` stays empty and names no step.
    switch (step) {
        case LineStep::ReadSettings:
            what = "cannot read the line settings of " + name;
            break;
        case LineStep::ApplySettings:
            // Only this step uses baudRate; the others ignore it.
            what = "cannot set " + name + " to " + intToText(baudRate) + " baud 8N1";
            break;
        case LineStep::SetTimeouts:
            what = "cannot set the read timeouts of " + name;
            break;
    }
    // An empty reason drops the colon too, so the text ends after the step.
    return reason.empty() ? what : what + ": " + std::string(reason);
}

}  // namespace pemvora::platform
