/*
 * Checks the texts that showPowerAndResistance puts in its two output boxes, then the two
 * formatting functions on their own at the edges of their ranges. Inputs are given as text because
 * the code reads them from edit boxes, which also lets rows try text that is no number. Each table
 * row runs as a separate test under its own name.
 */
#include "meter/readout.h"

#include <gtest/gtest.h>

#include <ostream>

#include <limits>
#include <string>

namespace pemvora::meter {
namespace {

// volts and amps are the texts in the input boxes; power and resistance are the exact texts
// expected back, so the number of decimals counts as well as the value.
struct ReadoutCase {
    const char* name;
    const char* volts;
    const char* amps;
    const char* power;
    const char* resistance;
};

// Names the row in test listings instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const ReadoutCase& row) {
    return out << row.name;
}

class ReadoutTest : public ::testing::TestWithParam<ReadoutCase> {};

TEST_P(ReadoutTest, PowerAndResistanceTexts) {
    const ReadoutCase& c = GetParam();
    const platform::EditBox voltage{c.volts};
    const platform::EditBox current{c.amps};
    // No row expects "old", so a box that is left unwritten fails the row.
    platform::EditBox power{"old"};
    platform::EditBox resistance{"old"};
    showPowerAndResistance(ReadoutControls{.电压显示框 = voltage,
                                           .电流显示框 = current,
                                           .功率显示框 = power,
                                           .电阻显示框 = resistance});
    EXPECT_EQ(power.text(), c.power);
    EXPECT_EQ(resistance.text(), c.resistance);
}

// WorkedExample: 12.345 times 1.234 is 15.23373, shown as 15.234, and 12.345 over 1.234 is
// 10.00405, shown as 10.004. A negative power keeps its sign, while a negative resistance shows
// the overload text. Row names become part of the test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Ladders, ReadoutTest,
    ::testing::Values(
        ReadoutCase{"WorkedExample", "12.345", "1.234", "15.234", "10.004"},
        ReadoutCase{"Unity", "1.2345", "1.2345", "1.5240", "1.0000"},
        // 1.00005 is 1.0000499 in single precision.
        ReadoutCase{"SinglePrecisionProduct", "2.0001", "0.5000", "1.0000", "4.0002"},
        ReadoutCase{"PowerCarriesToHundred", "31.623", "3.1623", "100.00", "10.000"},
        ReadoutCase{"PowerWholeWatts", "99.999", "999.99", "99998", "0.1000"},
        ReadoutCase{"PowerOverloadJustAbove", "316.23", "316.23", "-OVLD-", "1.0000"},
        ReadoutCase{"PowerOverloadFullScale", "999.99", "999.99", "-OVLD-", "1.0000"},
        // 99999.999 W in double precision, 100000 in single.
        ReadoutCase{"PowerOverloadBySingleRounding", "101.00", "990.099", "-OVLD-", "0.1020"},
        ReadoutCase{"ZeroCurrent", "5.0000", "0.0000", "0.0000", "-OVLD-"},
        ReadoutCase{"ZeroCurrentBare", "5.0000", "0", "0.0000", "-OVLD-"},
        ReadoutCase{"ZeroBoth", "0.0000", "0.0000", "0.0000", "-OVLD-"},
        ReadoutCase{"ZeroVoltage", "0.0000", "1.000", "0.0000", "0.0000"},
        ReadoutCase{"Twelve", "12.000", "1.0000", "12.000", "12.000"},
        ReadoutCase{"ResistanceTwoDecimals", "99.999", "0.1000", "9.9999", "999.99"},
        ReadoutCase{"ResistanceExactlyThousand", "1.0000", "0.0010", "0.0010", "-OVLD-"},
        ReadoutCase{"ResistanceThousandAgain", "10.000", "0.0100", "0.1000", "-OVLD-"},
        ReadoutCase{"ResistanceAboveThousand", "12.345", "0.0010", "0.0123", "-OVLD-"},
        ReadoutCase{"PowerOneDecimal", "999.99", "3.00", "3000.0", "333.33"},
        ReadoutCase{"TextsThatAreNotNumbers", "abc", "", "0.0000", "-OVLD-"},
        ReadoutCase{"TypedNegativeVoltage", "-5", "1.000", "-5.0000", "-OVLD-"},
        ReadoutCase{"TypedHugeVoltageTimesZero", "1e999", "0", "-OVLD-", "-OVLD-"}),
    [](const ::testing::TestParamInfo<ReadoutCase>& row) { return std::string(row.param.name); });

// The limit is tested before rounding, like the rungs: 99999.6 is still in range and prints as
// 100000, while 100000 itself is an overload.
TEST(PowerText, LadderEdges) {
    EXPECT_EQ(powerText(9.99996F), "10.0000");  // rounding carries, the rung stays
    EXPECT_EQ(powerText(10.0F), "10.000");
    EXPECT_EQ(powerText(99999.6F), "100000");
    EXPECT_EQ(powerText(100000.0F), "-OVLD-");
    EXPECT_EQ(powerText(std::numeric_limits<float>::infinity()), "-OVLD-");
}

// The range runs from 0 to just below 1000. NaN compares false with every bound, so a lone check
// for 1000 or more would let it through; this case guards against that.
TEST(ResistanceText, LadderEdges) {
    EXPECT_EQ(resistanceText(0.0F), "0.0000");
    EXPECT_EQ(resistanceText(999.99F), "999.99");
    EXPECT_EQ(resistanceText(1000.0F), "-OVLD-");
    EXPECT_EQ(resistanceText(-0.5F), "-OVLD-");
    EXPECT_EQ(resistanceText(std::numeric_limits<float>::quiet_NaN()), "-OVLD-");
    EXPECT_EQ(resistanceText(-std::numeric_limits<float>::infinity()), "-OVLD-");
}

}  // namespace
}  // namespace pemvora::meter
