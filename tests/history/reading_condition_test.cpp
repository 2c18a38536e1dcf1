/*
 * Three tables drive parseReadingCondition, which turns a text such as "V<3.0 for 10s" into a
 * reading, a comparison, a threshold and a hold time. The first holds texts that must parse, with
 * the fields expected; the second holds texts that must be refused, with the column and message
 * left in the caller's ConditionError. The third parses conditions and passes satisfiedBy values
 * at and around the threshold. Messages are compared word for word, so rewording one in the parser
 * means changing its row here.
 */
#include "history/reading_condition.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace pemvora::history {
namespace {

struct Good {
    const char* text;
    Reading reading;
    Comparison comparison;
    double threshold;
    // Whole seconds whatever the units in the text: "1h30min" is 3600 + 1800 = 5400. 0 means the
    // text has no "for" part, since a written hold time of zero is refused.
    std::int64_t holdSeconds;
};

TEST(ReadingConditionTest, ReadsEveryReadingComparisonAndUnit) {
    // The reading's letter may be lower case, spaces may surround the parts, and a threshold may
    // have a sign or lack digits on one side of its point. The 2400h row sits exactly on the upper
    // limit: 2400 × 3600 = 8640000 s still parses, while 8640001s is refused in the table of bad
    // texts.
    const Good cases[] = {
        {"V<3.0", Reading::Volts, Comparison::Below, 3.0, 0},
        {"A>0.05", Reading::Amps, Comparison::Above, 0.05, 0},
        {"W>=12.5", Reading::Watts, Comparison::AtLeast, 12.5, 0},
        {"V<=4.2", Reading::Volts, Comparison::AtMost, 4.2, 0},
        {"V<3.0 for 10s", Reading::Volts, Comparison::Below, 3.0, 10},
        {"A<0.1 for 5min", Reading::Amps, Comparison::Below, 0.1, 300},
        {"W>1 for 2h", Reading::Watts, Comparison::Above, 1, 7200},
        {"  v < 3.  for  1.5 min ", Reading::Volts, Comparison::Below, 3, 90},
        {"a>-0.5", Reading::Amps, Comparison::Above, -0.5, 0},
        {"V>+.5", Reading::Volts, Comparison::Above, 0.5, 0},
        // 0.7 × 60 is 41.99999999999999 in binary.
        {"V<3 for 0.7min", Reading::Volts, Comparison::Below, 3, 42},
        {"V<3 for 2400h", Reading::Volts, Comparison::Below, 3, kMaxHoldSeconds},
        // The hold time is a duration as the options take it: bare seconds, or units from h
        // down to s.
        {"V<3 for 10", Reading::Volts, Comparison::Below, 3, 10},
        {"V<3 for 1h30min", Reading::Volts, Comparison::Below, 3, 5400},
        {"A<0.05 for 1min 30s", Reading::Amps, Comparison::Below, 0.05, 90},
        {"W>2 for 2h0min5s", Reading::Watts, Comparison::Above, 2, 7205},
        {"V<3 for 1e1s", Reading::Volts, Comparison::Below, 3, 10},
    };
    for (const Good& c : cases) {
        ConditionError error;
        const std::optional<ReadingCondition> condition = parseReadingCondition(c.text, error);
        // Must be an ASSERT: the lines below dereference the optional, which is empty when parsing
        // fails.
        ASSERT_TRUE(condition) << c.text << ": " << error.text();
        EXPECT_EQ(condition->reading, c.reading) << c.text;
        EXPECT_EQ(condition->comparison, c.comparison) << c.text;
        EXPECT_DOUBLE_EQ(condition->threshold, c.threshold) << c.text;
        EXPECT_EQ(condition->holdSeconds, c.holdSeconds) << c.text;
    }
    ConditionError error;
    EXPECT_EQ(parseReadingCondition("  V<3.0 for 10s \t", error)->text, "V<3.0 for 10s")
        << "the condition is kept as given for the summary, less the spaces around it";
}

struct Bad {
    const char* text;
    // Counted from 1. When the text ends too early it is one past the last character, so "V" gives
    // 2. A hold time with an unacceptable value is reported at its start (9 in "V<3 for 1.5s"), a
    // wrong unit at the unit itself (11 in "V<3 for 10d").
    int column;
    const char* message;
};

TEST(ReadingConditionTest, NamesTheColumnWhereTheTextWentWrong) {
    // A threshold takes no exponent, so "V<1e3" stops at the 'e' in column 4, although a hold time
    // of "1e1s" parses.
    const Bad cases[] = {
        {"V<<3", 3, "expected a number, found '<'"},
        {"X>1", 1, "expected V, A or W, found 'X'"},
        {"V<abc", 3, "expected a number, found 'a'"},
        {"V<3 for 0s", 9, "the hold time must be at least 1 s"},
        {"V<3 for -1s", 9, "expected a duration such as 10, 10s, 10min, 2h or 1h30min, found '-'"},
        {"V<3 for 2401h", 9, "the hold time is longer than 100 days"},
        {"V<3 for 8640001s", 9, "the hold time is longer than 100 days"},
        {"", 1, "expected V, A or W, found the end"},
        {"V", 2, "expected <, <=, > or >=, found the end"},
        {"V=3", 2, "expected <, <=, > or >=, found '='"},
        {"V<", 3, "expected a number, found the end"},
        {"V<1e3", 4, "expected 'for' or the end, found 'e'"},
        {"V<3.0.1", 6, "expected 'for' or the end, found '.'"},
        {"V<3 for", 8, "expected a duration such as 10, 10s, 10min, 2h or 1h30min, found the end"},
        {"V<3 for 0", 9, "the hold time must be at least 1 s"},
        {"V<3 for 1h30", 13, "expected a unit of s or min, found the end"},
        {"V<3 for 30min1h", 15, "expected a unit of s, found 'h'"},
        {"V<3 for 10 parsecs", 12, "expected a unit of s, min or h, found 'parsecs'"},
        {"V<3 for 1h 30 min 0.5s", 9, "the hold time must be a whole number of seconds"},
        {"V<3 for 10d", 11, "expected a unit of s, min or h, found 'd'"},
        {"V<3 for 10s later", 13, "expected the end, found 'l'"},
        {"V<3 for 1h 和", 12, "expected a number or the end, found '和'"},
        {"V<3 for 1.5s", 9, "the hold time must be a whole number of seconds"},
        // Columns count characters, not bytes: 伏 is three bytes of UTF-8.
        {"伏<3", 1, "expected V, A or W, found '伏'"},
        {"V<3 和", 5, "expected 'for' or the end, found '和'"},
        {"V<99999999999999999999999999999999999999999999999999999999999999999999999999999999999"
         "99999999999999999999999999999999999999999999999999999999999999999999999999999999999"
         "99999999999999999999999999999999999999999999999999999999999999999999999999999999999"
         "999999999999999999999999999999999999999999999999999999999999999999",
         3, "the number is too large"},
    };
    for (const Bad& c : cases) {
        ConditionError error;
        // EXPECT is enough here because no result is dereferenced, so one failing row does not
        // hide the rest.
        EXPECT_FALSE(parseReadingCondition(c.text, error)) << c.text;
        EXPECT_EQ(error.column, c.column) << c.text;
        EXPECT_EQ(error.message, c.message) << c.text;
    }
    ConditionError error;
    parseReadingCondition("V<<3", error);
    // text() puts the column in front of the message, which by itself carries no position.
    EXPECT_EQ(error.text(), "column 3: expected a number, found '<'");
}

// The readings are the boxes' texts, so the margin of 1e-7 is all that stands between a text
// and the threshold: "3.000" is not below 3.0.
TEST(ReadingConditionTest, ComparesWithTheProgramsMargin) {
    struct Case {
        const char* condition;
        double value;
        bool holds;
    };
    // An offset of 5e-8 is half the margin, so 3.0 - 5e-8 counts as equal to 3: "V<3" fails and
    // "V>=3" holds. An offset of 0.001 is well outside it, so 2.999 is below 3.
    const Case cases[] = {
        {"V<3", 3.0, false},    {"V<3", 2.999, true},       {"V<3", 3.0 - 5e-8, false},
        {"V<=3", 3.0, true},    {"V<=3", 3.0 + 5e-8, true}, {"V<=3", 3.001, false},
        {"V>3", 3.0, false},    {"V>3", 3.001, true},       {"V>=3", 3.0 - 5e-8, true},
        {"V>=3", 2.999, false},
    };
    for (const Case& c : cases) {
        ConditionError error;
        const std::optional<ReadingCondition> condition = parseReadingCondition(c.condition, error);
        ASSERT_TRUE(condition) << c.condition;
        EXPECT_EQ(condition->satisfiedBy(c.value), c.holds) << c.condition << " at " << c.value;
    }
}

}  // namespace
}  // namespace pemvora::history
