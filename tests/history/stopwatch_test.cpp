#include "history/stopwatch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include <string>
#include <vector>

#include "platform/number_text.h"
#include "platform/testing/virtual_time.h"

namespace pemvora::history {
namespace {

constexpr std::int64_t kSecondMs = 1000;
constexpr std::int64_t kDaySeconds = 86'400;

class StopwatchTest : public ::testing::Test {
protected:
    StopwatchTest() {
        stopwatch.onTick = [this] { stopwatchTick(controls, globals); };
        button.onClick = [this] { toggleStopwatch(controls, globals); };
        time.drive(stopwatch);
    }

    void setClock(const char* d, const char* h, const char* m, const char* s) {
        days.setText(d);
        hours.setText(h);
        minutes.setText(m);
        seconds.setText(s);
    }
    [[nodiscard]] std::vector<std::string> clockTexts() const {
        return {days.text(), hours.text(), minutes.text(), seconds.text()};
    }
    // Runs the stopwatch for `ticks` seconds of virtual time.
    void run(std::int64_t ticks) { time.advance(ticks * kSecondMs); }

    testing::VirtualTime time;
    platform::Button button{"开始记时"};
    platform::Timer stopwatch{0};
    platform::EditBox days{"0"};
    platform::EditBox hours{"0"};
    platform::EditBox minutes{"0"};
    platform::EditBox seconds{"0"};
    platform::EditBox voltage{"0"};
    platform::EditBox current{"0"};
    platform::EditBox wattHours{"0"};
    platform::EditBox ampHours{"0"};
    HistoryGlobals globals;
    StopwatchControls controls{.按钮2 = button,
                               .时钟1 = stopwatch,
                               .天数 = days,
                               .小时 = hours,
                               .分钟 = minutes,
                               .秒数 = seconds,
                               .电压显示框 = voltage,
                               .电流显示框 = current,
                               .瓦时显示框 = wattHours,
                               .安时显示框 = ampHours};
};

TEST_F(StopwatchTest, ButtonStartsAndStopsTheTicks) {
    time.advance(250);
    button.click();
    EXPECT_EQ(globals.stopwatchRunning, 1);
    EXPECT_EQ(stopwatch.period(), 1000);
    EXPECT_EQ(button.caption(), "停止计时");
    time.advance(999);
    EXPECT_EQ(seconds.text(), "0") << "the first tick comes one full period after the click";
    time.advance(1);
    EXPECT_EQ(clockTexts(), (std::vector<std::string>{"0", "0", "0", "1"}));
    EXPECT_EQ(wattHours.text(), "0.0000");
    EXPECT_EQ(ampHours.text(), "0.0000");

    button.click();
    EXPECT_EQ(globals.stopwatchRunning, 0);
    EXPECT_EQ(stopwatch.period(), 0);
    EXPECT_EQ(button.caption(), "开始计时");
    run(10);
    EXPECT_EQ(seconds.text(), "1");
}

TEST_F(StopwatchTest, StopAndStartGoOnFromWhereTheyStood) {
    voltage.setText("12.000");
    current.setText("1.0000");
    button.click();
    run(1800);
    button.click();
    run(600);  // stopped: neither the clock nor the totals move
    EXPECT_EQ(clockTexts(), (std::vector<std::string>{"0", "0", "30", "0"}));
    EXPECT_EQ(wattHours.text(), "6.0000");
    button.click();
    run(1800);
    EXPECT_EQ(clockTexts(), (std::vector<std::string>{"0", "1", "0", "0"}));
    EXPECT_EQ(globals.wattSecondsTotal, 43200.0);
    EXPECT_EQ(wattHours.text(), "12.000");
    EXPECT_EQ(globals.ampSecondsTotal, 3600.0);
    EXPECT_EQ(ampHours.text(), "1.0000");
}

TEST_F(StopwatchTest, TextsAreNeverZeroPadded) {
    button.click();
    run(65);
    EXPECT_EQ(clockTexts(), (std::vector<std::string>{"0", "0", "1", "5"}));
}

TEST_F(StopwatchTest, SilentReadingsAddNothingButTheBoxesAreRewritten) {
    globals.wattSecondsTotal = 36.0;
    globals.ampSecondsTotal = 7.2;
    int writes = 0;
    const auto subscription = wattHours.changed.subscribe([&] { ++writes; });
    button.click();
    run(3);
    EXPECT_EQ(globals.wattSecondsTotal, 36.0);
    EXPECT_EQ(globals.ampSecondsTotal, 7.2);
    EXPECT_EQ(wattHours.text(), "0.0100");
    EXPECT_EQ(ampHours.text(), "0.0020");
    EXPECT_EQ(writes, 3);
}

TEST_F(StopwatchTest, ReadingsThatAreNotNumbersCountAsZero) {
    voltage.setText("-OVLD-");
    current.setText("1.0000");
    stopwatchTick(controls, globals);
    EXPECT_EQ(globals.wattSecondsTotal, 0.0);
    EXPECT_EQ(globals.ampSecondsTotal, 1.0);
    current.setText("");
    stopwatchTick(controls, globals);
    EXPECT_EQ(globals.ampSecondsTotal, 1.0);
}

// A voltage typed in as "1e400" is infinite; times a zero current it is no number at all. Either
// would stay in the total for good, so such a tick adds nothing and later ticks count again.
TEST_F(StopwatchTest, AnInfiniteTypedReadingDoesNotSpoilTheTotals) {
    voltage.setText("1e400");
    current.setText("0.0000");
    stopwatchTick(controls, globals);
    current.setText("1e39");
    stopwatchTick(controls, globals);
    voltage.setText("12.000");
    current.setText("1.0000");
    for (int i = 0; i < 3600; ++i) {
        stopwatchTick(controls, globals);
    }
    EXPECT_EQ(wattHours.text(), "12.000");
    EXPECT_EQ(ampHours.text(), "1.0000");
}

// One tick of each reading between two ticks of 10 W and 1 A on virtual time: a product the
// power box shows as "-OVLD-" (100000 W and more) adds nothing to the energy, the current goes
// into the charge all the same.
TEST_F(StopwatchTest, APowerTheBoxCannotShowAddsNoEnergy) {
    struct Case {
        const char* volts;
        const char* amps;
        double addedWattSeconds;
    } const cases[] = {
        {"999.99", "99.999", 999.99 * 99.999},  // the largest the meter sends: 99998.0 W
        {"1000", "99.9999", 1000 * 99.9999},    // 99999.9 W still shows
        {"1000", "100", 0.0},                   // exactly 100000 W is "-OVLD-"
        {"316.23", "316.23", 0.0},              // the overload scenario's reading
        // 99999.999 W and 99999.99625 W, under 100000 in double precision, are 100000 in the
        // box's single precision: "-OVLD-", so nothing is added.
        {"101.00", "990.099", 0.0},
        {"100.87", "991.375", 0.0},
        {"1e38", "1.234", 0.0},    // typed: finite, far beyond the box
        {"-1e400", "1.000", 0.0},  // typed: minus infinity
        {"-12.5", "2", -25.0},     // a negative product shows, and counts
    };
    button.click();
    for (const Case& c : cases) {
        voltage.setText("10");
        current.setText("1");
        run(1);
        const double energyBefore = globals.wattSecondsTotal;
        const double chargeBefore = globals.ampSecondsTotal;
        voltage.setText(c.volts);
        current.setText(c.amps);
        run(1);
        EXPECT_NEAR(globals.wattSecondsTotal - energyBefore, c.addedWattSeconds, 0.01)
            << c.volts << " V × " << c.amps << " A";
        EXPECT_NEAR(globals.ampSecondsTotal - chargeBefore,
                    static_cast<double>(platform::textToFloat(c.amps)), 1e-9)
            << c.volts << " V × " << c.amps << " A";
    }
    // What the box shows afterwards is the sum of the showable ticks alone: 55.573 Wh.
    double showable = 10.0 * std::size(cases);
    for (const Case& c : cases) {
        showable += c.addedWattSeconds;
    }
    EXPECT_NEAR(globals.wattSecondsTotal, showable, 0.05);
    EXPECT_EQ(wattHours.text(), totalText(showable / 3600.0));
    EXPECT_EQ(wattHours.text(), "55.573");
}

// Steady readings for a while on virtual time, against the energy and charge they add: each
// reading rounded to single precision as the meter resolves it, the product and the sums in
// double precision.
struct WattHoursCase {
    const char* name;
    const char* volts;
    const char* amps;
    std::int64_t seconds;
    double wattSeconds;  // from the readings in single precision
    const char* wattHours;
    const char* ampHours;
};

// Names the row in test listings instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const WattHoursCase& row) {
    return out << row.name;
}

class WattHoursTest : public StopwatchTest, public ::testing::WithParamInterface<WattHoursCase> {};

TEST_P(WattHoursTest, SteadyReadings) {
    const WattHoursCase& c = GetParam();
    voltage.setText(c.volts);
    current.setText(c.amps);
    button.click();
    run(c.seconds);
    EXPECT_NEAR(globals.wattSecondsTotal, c.wattSeconds, 1e-9 * std::abs(c.wattSeconds));
    EXPECT_EQ(wattHours.text(), c.wattHours);
    EXPECT_EQ(ampHours.text(), c.ampHours);
}

INSTANTIATE_TEST_SUITE_P(
    Totals, WattHoursTest,
    ::testing::Values(
        WattHoursCase{"WholeVolts", "12", "1.0000", 3600, 12.0 * 3600, "12.000", "1.0000"},
        // 12.345 V × 1.234 A is 15.23373 W; a voltage read as 12 would give 14.808 Wh.
        WattHoursCase{"FractionalVolts", "12.345", "1.234", 3600,
                      double{12.345F} * double{1.234F} * 3600, "15.234", "1.2340"},
        WattHoursCase{"LessThanAVolt", "0.5", "2", 3600, 0.5 * 2 * 3600, "1.0000", "2.0000"},
        WattHoursCase{"NegativeFractionalVolts", "-1.5", "0.25", 7200, -1.5 * 0.25 * 7200,
                      "-0.7500", "0.5000"},
        // 3.3 V × 0.125 A for half an hour is 0.20625 Wh, which rounds up to 0.2063; 3.3 in
        // single precision is 3.2999999523, so the total stays just below the half: 0.2062.
        WattHoursCase{"SinglePrecisionVoltsRoundDown", "3.3", "0.125", 1800,
                      double{3.3F} * double{0.125F} * 1800, "0.2062", "0.0625"}),
    [](const ::testing::TestParamInfo<WattHoursCase>& row) { return std::string(row.param.name); });

TEST_F(StopwatchTest, TheDayBoxIsWrittenPastNinetyNineBeforeItFallsBack) {
    setClock("99", "23", "59", "59");
    std::vector<std::string> dayWrites;
    const auto subscription = days.changed.subscribe([&] { dayWrites.push_back(days.text()); });
    stopwatchTick(controls, globals);
    EXPECT_EQ(dayWrites, (std::vector<std::string>{"100", "0"}));
    EXPECT_EQ(clockTexts(), (std::vector<std::string>{"0", "0", "0", "0"}));
}

// One tick from a given clock.
struct CarryCase {
    const char* name;
    std::vector<std::string> before;  // days, hours, minutes, seconds
    std::vector<std::string> after;
};

// Names the row in test listings instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const CarryCase& row) {
    return out << row.name;
}

class CarryTest : public StopwatchTest, public ::testing::WithParamInterface<CarryCase> {};

TEST_P(CarryTest, OneTick) {
    const CarryCase& c = GetParam();
    setClock(c.before[0].c_str(), c.before[1].c_str(), c.before[2].c_str(), c.before[3].c_str());
    stopwatchTick(controls, globals);
    EXPECT_EQ(clockTexts(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Clock, CarryTest,
    ::testing::Values(
        CarryCase{"FirstTick", {"0", "0", "0", "0"}, {"0", "0", "0", "1"}},
        CarryCase{"SecondsCarry", {"0", "0", "0", "59"}, {"0", "0", "1", "0"}},
        CarryCase{"MinutesCarry", {"0", "3", "59", "59"}, {"0", "4", "0", "0"}},
        CarryCase{"HoursCarryIntoTheDay", {"5", "23", "59", "59"}, {"6", "0", "0", "0"}},
        CarryCase{"WrapAfterNinetyNineDays", {"99", "23", "59", "59"}, {"0", "0", "0", "0"}},
        CarryCase{
            "NinetyNineDaysKeepWithoutCarry", {"99", "23", "59", "58"}, {"99", "23", "59", "59"}},
        CarryCase{
            "SecondsSetFromOutsideAboveTheLimit", {"0", "0", "7", "75"}, {"0", "0", "8", "0"}},
        CarryCase{"MinutesAreReadOnlyOnACarry", {"0", "0", "junk", "58"}, {"0", "0", "junk", "59"}},
        CarryCase{"SecondsNotANumberCountAsZero", {"0", "0", "0", "abc"}, {"0", "0", "0", "1"}},
        CarryCase{
            "MinutesNotANumberCountAsZeroOnACarry", {"0", "0", "x", "59"}, {"0", "0", "1", "0"}},
        CarryCase{"FullWidthDigitsCount", {"0", "0", "0", "５"}, {"0", "0", "0", "6"}},
        CarryCase{"HugeSecondsDoNotOverflow", {"0", "0", "0", "2147483647"}, {"0", "0", "1", "0"}}),
    [](const ::testing::TestParamInfo<CarryCase>& row) { return std::string(row.param.name); });

struct LadderCase {
    const char* name;
    double hours;
    const char* text;
};

// Names the row in test listings instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const LadderCase& row) {
    return out << row.name;
}

class LadderTest : public ::testing::TestWithParam<LadderCase> {};

TEST_P(LadderTest, Decimals) {
    EXPECT_EQ(totalText(GetParam().hours), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Totals, LadderTest,
    ::testing::Values(LadderCase{"Zero", 0.0, "0.0000"},
                      LadderCase{"JustBelowTenRoundsUpInFourDecimals", 9.99996, "10.0000"},
                      LadderCase{"WithinTheMarginOfTenCountsAsTen", 9.99999995, "10.000"},
                      LadderCase{"Ten", 10.0, "10.000"}, LadderCase{"Twelve", 12.0, "12.000"},
                      LadderCase{"JustBelowHundred", 99.9994, "99.999"},
                      LadderCase{"Hundred", 100.0, "100.00"},
                      LadderCase{"JustBelowThousand", 999.994, "999.99"},
                      LadderCase{"Thousand", 1000.0, "1000.0"},
                      LadderCase{"OneDecimal", 1234.56, "1234.6"},
                      LadderCase{"JustBelowTenThousandShowsTheRoundedText", 9999.96, "10000.0"},
                      LadderCase{"TenThousandAndOnWholeNumbers", 10000.0, "10000"},
                      LadderCase{"WholeNumbersRoundHalfUp", 12345.5, "12346"},
                      LadderCase{"NegativeTotal", -5.0, "-5.0000"}),
    [](const ::testing::TestParamInfo<LadderCase>& row) { return std::string(row.param.name); });

TEST_F(StopwatchTest, TotalsAccumulateInDoublePrecision) {
    // At 16777216 watt-seconds a single-precision total would no longer grow by 0.5.
    globals.wattSecondsTotal = 16777216.0;
    voltage.setText("1.0000");
    current.setText("0.5000");
    stopwatchTick(controls, globals);
    EXPECT_EQ(globals.wattSecondsTotal, 16777216.5);

    // One day at 0.1234 A: a single-precision sum drifts to 2.9604 Ah.
    globals.ampSecondsTotal = 0.0;
    current.setText("0.1234");
    for (std::int64_t i = 0; i < kDaySeconds; ++i) {
        stopwatchTick(controls, globals);
    }
    EXPECT_EQ(ampHours.text(), "2.9616");
}

// A measurement run longer than the clock can show, in virtual seconds.
TEST_F(StopwatchTest, HundredDaysWrapTheClockWhileTheTotalsGoOn) {
    voltage.setText("12.000");
    current.setText("1.0000");
    button.click();
    constexpr std::int64_t kHundredDays = 100 * kDaySeconds;
    run(kHundredDays - 1);
    EXPECT_EQ(clockTexts(), (std::vector<std::string>{"99", "23", "59", "59"}));
    EXPECT_EQ(wattHours.text(), "28800");  // 12 W for 2400 h, past 10000 in whole numbers
    EXPECT_EQ(ampHours.text(), "2400.0");
    run(1);
    EXPECT_EQ(clockTexts(), (std::vector<std::string>{"0", "0", "0", "0"}));
    run(kDaySeconds + 3661);
    EXPECT_EQ(clockTexts(), (std::vector<std::string>{"1", "1", "1", "1"}));
    EXPECT_EQ(globals.wattSecondsTotal,
              12.0 * static_cast<double>(kHundredDays + kDaySeconds + 3661));
    EXPECT_EQ(ampHours.text(), "2425.0");
}

}  // namespace
}  // namespace pemvora::history
