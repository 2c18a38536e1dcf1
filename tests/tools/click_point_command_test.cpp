/*
 * Runs runClickPoint in-process through capture and checks the point it prints for a named
 * control, or its refusal. A good name gives status 0 and one line with x and y; a bad command
 * line gives status 2, empty output and some error text.
 */
#include "tools/click_point_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_outcome.h"

namespace pemvora::tools {
namespace {

Outcome clickPoint(const std::vector<std::string>& args) {
    return capture([&](std::FILE* out, std::FILE* err) { return runClickPoint(args, out, err); });
}

TEST(ClickPointCommand, TheMiddleOfAButtonOrBoxAndTheIndicatorOfACheckBox) {
    struct Case {
        const char* control;
        const char* printed;
    };
    // Halves are rounded down: the circle's y is 326 + 37 / 2 = 326 + 18 = 344.
    const Case cases[] = {
        {"按钮1", "153 24\n"},           // 打开串口 at 113,8, 80 x 32
        {"电压显示框", "194 80\n"},      // 99,44, 190 x 72
        {"记录数据选择框", "344 28\n"},  // its square, 7 px in from 337, in the middle of 16 + 24
        {"单选框2", "359 344\n"},        // its circle: 352 + 7, 326 + 37 / 2
    };
    for (const Case& c : cases) {
        const Outcome outcome = clickPoint({c.control});
        EXPECT_EQ(outcome.status, 0) << c.control;
        EXPECT_EQ(outcome.out, c.printed) << c.control;
    }
}

TEST(ClickPointCommand, RefusesWhatTheWindowDoesNotShow) {
    // Refused in turn: no name, two names that have no point to print, and two names at once,
    // though 按钮1 alone is accepted above.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{}, {"按钮9"}, {"时钟1"}, {"按钮1", "按钮4"}}) {
        const Outcome outcome = clickPoint(args);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err, "");
    }
}

}  // namespace
}  // namespace pemvora::tools
