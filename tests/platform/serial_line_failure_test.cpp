/*
 * Compares whole error texts for a serial line that cannot be set up, so a change of wording has
 * to be made here too. One table judges the baud rate by itself, the other the step that the
 * system refused.
 */
#include "platform/serial_line_failure.h"

#include <gtest/gtest.h>

namespace pemvora::platform {
namespace {

// An empty text means the rate passes: 0 is still refused, 1 is already accepted.
TEST(SerialLineFailure, OnlyARateNoLineHasIsAnInvalidBaudRate) {
    const struct {
        int baudRate;
        const char* problem;
    } cases[] = {
        {0, "invalid baud rate 0 for COM7"},
        {-1, "invalid baud rate -1 for COM7"},
        {1, ""},
        {2400, ""},
        {12345, ""},  // not a standard rate: whether the device takes it is for its driver
    };
    for (const auto& c : cases) {
        EXPECT_EQ(baudRateProblem(c.baudRate, "COM7"), c.problem) << c.baudRate;
    }
}

// Each refused step says what was asked of which device, and the system's reason.
TEST(SerialLineFailure, TheRefusedStepAndTheSystemsReason) {
    // Only the ApplySettings texts repeat the rate; the other steps are given 2400 and leave it
    // out. With an empty reason the text ends at the device name, without the colon.
    const struct {
        LineStep step;
        int baudRate;
        const char* reason;
        const char* text;
    } cases[] = {
        {LineStep::ReadSettings, 2400, "Invalid function",
         "cannot read the line settings of COM7: Invalid function"},
        {LineStep::ApplySettings, 2400, "Invalid argument",
         "cannot set COM7 to 2400 baud 8N1: Invalid argument"},
        {LineStep::ApplySettings, 12345, "Invalid argument",
         "cannot set COM7 to 12345 baud 8N1: Invalid argument"},
        {LineStep::ApplySettings, 2400, "Input/output error",
         "cannot set COM7 to 2400 baud 8N1: Input/output error"},
        {LineStep::SetTimeouts, 2400, "Request not supported",
         "cannot set the read timeouts of COM7: Request not supported"},
        {LineStep::SetTimeouts, 2400, "", "cannot set the read timeouts of COM7"},
    };
    for (const auto& c : cases) {
        // Even 12345 refused with "Invalid argument" must not be called an invalid baud rate,
        // wording kept for rates of zero or below.
        const std::string text = lineStepFailure(c.step, "COM7", c.baudRate, c.reason);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(text.find("invalid baud rate"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace pemvora::platform
