/*
 * Compares the JSON made from one meter state with the exact text expected: readings unquoted and
 * digit for digit, null for a text that is no number.
 */
#include "publish/state_message.h"

#include <gtest/gtest.h>

namespace pemvora::publish {
namespace {

TEST(StateMessage, BoxTextsGoInUnchanged) {
    // The last value of the time is its offset from UTC in seconds: 28800 is 8 hours, written
    // +08:00.
    const MeterState state{{2024, 3, 15, 14, 30, 5, 28800},
                           "12.345",
                           "1.234",
                           "15.234",
                           "10.004",
                           "0.1234",
                           "0.0100",
                           3605};
    EXPECT_EQ(stateJson(state),
              "{\"time\":\"2024-03-15T14:30:05+08:00\",\"voltage\":12.345,\"current\":1.234,"
              "\"power\":15.234,\"resistance\":10.004,\"energy\":0.1234,\"charge\":0.0100,"
              "\"elapsed\":3605}");
}

TEST(StateMessage, OverloadAndTextsThatAreNoNumberGoInAsNull) {
    // With the offset left out, the time ends in +00:00.
    const MeterState state{
        {2024, 3, 15, 14, 30, 5}, "99.999", "0", "-OVLD-", "-OVLD-", "12", "", 0};
    EXPECT_EQ(stateJson(state),
              "{\"time\":\"2024-03-15T14:30:05+00:00\",\"voltage\":99.999,\"current\":0,"
              "\"power\":null,\"resistance\":null,\"energy\":12,\"charge\":null,\"elapsed\":0}");
}

}  // namespace
}  // namespace pemvora::publish
