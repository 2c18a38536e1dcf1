/*
 * Checks parseDuration from both sides with two tables of texts, one it must turn into seconds and
 * one it must refuse. An accepted text comes back as a value in the optional. A refused one leaves
 * the optional empty and fills the DurationError passed in with an offset and a reason. The
 * reasons are compared word for word, so a change to the parser's wording or to its order of
 * checks shows up here.
 */
#include "platform/duration_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pemvora::platform {
namespace {

// Parts add up, and a fraction is allowed before a smaller unit too: 1.5h30min is 5400 + 1800 =
// 7200 s.
TEST(DurationTextTest, ReadsBareSecondsAndUnitsLargestFirst) {
    struct Good {
        const char* text;
        double seconds;
    };
    const Good cases[] = {
        // A bare number is seconds, as --for took it before it took units.
        {"10", 10},
        {"2.5", 2.5},
        {"0", 0},
        {".5", 0.5},
        {"3.", 3},
        {"1e1", 10},
        {"1E+1", 10},
        {"25e-1", 2.5},
        {"007", 7},
        // One unit.
        {"10s", 10},
        {"1.5s", 1.5},
        {"0s", 0},
        {"10min", 600},
        {"0.5min", 30},
        {"2h", 7200},
        {"1e1s", 10},
        // Several, from h down to s.
        {"1h30min", 5400},
        {"1h30min15s", 5415},
        {"2h5s", 7205},
        {"1min30s", 90},
        {"1.5h30min", 7200},
        // Spaces around and between the parts.
        {" 10 ", 10},
        {"10 s", 10},
        {"1h 30min", 5400},
        {"\t1 h\t30 min 5 s ", 5405},
    };
    for (const Good& c : cases) {
        DurationError error;
        const std::optional<double> seconds = parseDuration(c.text, error);
        // Ends the test at the first refusal, since the next line dereferences the optional, which
        // must not be empty there.
        ASSERT_TRUE(seconds) << '"' << c.text << "\": " << error.reason;
        EXPECT_DOUBLE_EQ(*seconds, c.seconds) << c.text;
    }
}

TEST(DurationTextTest, SaysWhereAndWhyADurationIsRefused) {
    struct Bad {
        const char* text;
        // Counted in bytes from the start of the text, skipped spaces included: in "10 parsecs"
        // the unit is at 3, not 2.
        std::size_t offset;
        const char* reason;
    };
    // A misplaced unit is reported at the unit, not at its number: in 30min1h the 1 is at 5 and
    // the h at 6. A value too large is reported where its number starts. 1e999 does not fit a
    // double at all, while 1e308 does and overflows only when multiplied by 3600.
    const Bad cases[] = {
        {"", 0, "expected a duration such as 10, 10s, 10min, 2h or 1h30min, found the end"},
        {"   ", 3, "expected a duration such as 10, 10s, 10min, 2h or 1h30min, found the end"},
        {"-5s", 0, "expected a duration such as 10, 10s, 10min, 2h or 1h30min, found '-'"},
        {"+5", 0, "expected a duration such as 10, 10s, 10min, 2h or 1h30min, found '+'"},
        {"s", 0, "expected a duration such as 10, 10s, 10min, 2h or 1h30min, found 's'"},
        {".", 0, "expected a duration such as 10, 10s, 10min, 2h or 1h30min, found '.'"},
        {"inf", 0, "expected a duration such as 10, 10s, 10min, 2h or 1h30min, found 'i'"},
        {"十秒", 0, "expected a duration such as 10, 10s, 10min, 2h or 1h30min, found '十'"},
        {"10 parsecs", 3, "expected a unit of s, min or h, found 'parsecs'"},
        {"10sec", 2, "expected a unit of s, min or h, found 'sec'"},
        {"10m", 2, "expected a unit of s, min or h, found 'm'"},
        {"10d", 2, "expected a unit of s, min or h, found 'd'"},
        {"10S", 2, "expected a unit of s, min or h, found 'S'"},
        {"10e", 2, "expected a unit of s, min or h, found 'e'"},
        {"10 20", 3, "expected a unit of s, min or h, found '2'"},
        {"1.5.3s", 3, "expected a unit of s, min or h, found '.'"},
        {"10,5s", 2, "expected a unit of s, min or h, found ','"},
        // A number after a unit takes a unit of its own: 1h30 could be 1.30 h or 1h30min.
        {"1h30", 4, "expected a unit of s or min, found the end"},
        {"1min30", 6, "expected a unit of s, found the end"},
        // Largest first, each unit once.
        {"30min1h", 6, "expected a unit of s, found 'h'"},
        {"1h2h", 3, "expected a unit of s or min, found 'h'"},
        {"10s5s", 3, "expected the end, found '5'"},
        {"10s later", 4, "expected the end, found 'l'"},
        {"1h later", 3, "expected a number or the end, found 'l'"},
        {"1h-30min", 2, "expected a number or the end, found '-'"},
        {"1e999", 0, "the number is too large"},
        {"1h1e999s", 2, "the number is too large"},
        {"1e308h", 0, "the duration is too long"},
    };
    for (const Bad& c : cases) {
        // Fresh for each text, so that no offset or reason left by the case before can pass for
        // this one's.
        DurationError error;
        EXPECT_FALSE(parseDuration(c.text, error)) << c.text;
        EXPECT_EQ(error.offset, c.offset) << c.text;
        EXPECT_EQ(error.reason, c.reason) << c.text;
    }
}

}  // namespace
}  // namespace pemvora::platform
