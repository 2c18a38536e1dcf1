/*
 * Runs the once-a-second housekeeping tick on virtual time and fake files, and checks the daily
 * CSV log byte for byte, the watchdog over the four live readings and the status that reports lost
 * lines. In the shared fixture a timer first renews the stamp while the meter is sending, then
 * runs the tick. The tick clears stale readings before it builds the log line, so the line shows
 * what the watchdog left in the boxes. Tests steer a run between ticks by flipping the send flag
 * or the record box, or by giving the fake files a fault.
 */
#include "history/housekeeping.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include <string>
#include <vector>

#include "platform/gbk.h"
#include "platform/testing/fake_files.h"
#include "platform/testing/hex.h"
#include "platform/testing/virtual_time.h"

namespace pemvora::history {
namespace {

using testing::hexText;

// "时间(H:M:S),电压(V),,电流(A),,功率(W),,电阻(R),,瓦时(Wh),,安时(Ah)," in GBK, then CR LF.
constexpr const char* kHeaderHex =
    "CA B1 BC E4 28 48 3A 4D 3A 53 29 2C B5 E7 D1 B9 28 56 29 2C 2C B5 E7 C1 F7 28 41 29 2C 2C "
    "B9 A6 C2 CA 28 57 29 2C 2C B5 E7 D7 E8 28 52 29 2C 2C CD DF CA B1 28 57 68 29 2C 2C B0 B2 "
    "CA B1 28 41 68 29 2C 0D 0A";
// "14时30分5秒,12.345,V,1.234,A,15.234,W,10.004,R,0.1234,Wh,0.0100,Ah" in GBK, then CR LF.
constexpr const char* kWorkedExampleHex =
    "31 34 CA B1 33 30 B7 D6 35 C3 EB 2C 31 32 2E 33 34 35 2C 56 2C 31 2E 32 33 34 2C 41 2C 31 "
    "35 2E 32 33 34 2C 57 2C 31 30 2E 30 30 34 2C 52 2C 30 2E 31 32 33 34 2C 57 68 2C 30 2E 30 "
    "31 30 30 2C 41 68 0D 0A";

// The daily log for the fixture's default date. The month is not padded, so 15 March 2024 gives
// 2024, 3, 15. It is a namespace-scope constant, so the lambdas in the fault tables below can use
// it without a capture.
const std::string kMarch15 = testing::joinPath("/opt/pemvora", "QUMA2024315.csv");

// Bytes given in hex, as the fake's file holds them.
std::string bytesOf(const char* hex) {
    const std::vector<std::uint8_t> bytes = testing::hexBytes(hex);
    // The iterator pair copies every byte, zero bytes included, where building from a C string
    // would stop at the first zero.
    return {bytes.begin(), bytes.end()};
}

// A data line with the fixture's readings, in GBK with its CR LF.
std::string logLine(const std::string& timeOfDay,
                    const std::string& readings = "12.345,V,1.234,A,15.234,W,10.004,R") {
    // The line is put together in UTF-8 and converted as a whole. The totals are fixed at the
    // texts the fixture puts in its boxes, so a test that changes wattHours or ampHours cannot
    // build its expected line here.
    return platform::utf8ToGbk(timeOfDay + "," + readings + ",0.1234,Wh,0.0100,Ah\r\n");
}

// Puts one space between parts and none in front, because the result is compared as text with
// hexText's output, in which bytes are separated by single spaces.
std::string joinHex(const std::vector<std::string>& parts) {
    std::string all;
    for (const std::string& part : parts) {
        all += (all.empty() ? "" : " ") + part;
    }
    return all;
}

// The boxes are declared before controls, which refers to them, so they are built before it and
// destroyed after it. A tick therefore reads and clears the very boxes a test looks at.
class HousekeepingTest : public ::testing::Test {
protected:
    // The default start is one second before the first tick, so the first tick falls on 14:30:04
    // and the second on 14:30:05, the time in the worked example. Derived fixtures pass another
    // start to reach a special date or hour.
    explicit HousekeepingTest(const platform::LocalTime& start = {2024, 3, 15, 14, 30, 3})
        : time(start) {
        // meterSending is read anew at every tick, so a test can silence the meter between two
        // ticks. The stamp is renewed before the tick judges it, which gives it an age of zero in
        // that tick.
        housekeeping.onTick = [this] {
            if (meterSending) {
                freshStamp();
            }
            housekeepingTick(controls, watchdog, time.clock(), files, status);
        };
        time.drive(housekeeping);
        // These texts match logLine's defaults and the worked example, so a test that changes
        // nothing can compare its output with either.
        showReadings("12.345", "1.234", "15.234", "10.004");
        wattHours.setText("0.1234");
        ampHours.setText("0.0100");
    }

    void showReadings(const char* v, const char* a, const char* w, const char* r) {
        voltage.setText(v);
        current.setText(a);
        power.setText(w);
        resistance.setText(r);
    }
    // Writes the second within the hour, the form the watchdog reads: 14:30:04 becomes 30 * 60 + 4
    // = 1804. The hour is dropped, so the same value comes round again every 3600 seconds.
    void freshStamp() {
        const platform::LocalTime now = time.clock().now();
        stamp.setText(std::to_string(now.minute * 60 + now.second));
    }
    // One tick of 时钟2.
    void tick() { time.advance(1000); }
    // A missing file yields the hex of the placeholder text, which cannot equal any expected
    // content, so the comparison fails instead of dereferencing an empty optional.
    [[nodiscard]] std::string fileHex(const std::string& path) const {
        return hexText(files.bytes(path).value_or("<no file>"));
    }
    [[nodiscard]] std::vector<std::string> readings() const {
        return {voltage.text(), current.text(), power.text(), resistance.text()};
    }

    testing::VirtualTime time;
    // While the meter sends, a byte has arrived in the second of every tick.
    bool meterSending = true;
    testing::FakeFiles files{"/opt/pemvora"};
    // The period equals the 1000 ms that tick() advances, so each call to tick() fires this timer
    // once.
    platform::Timer housekeeping{1000};
    platform::EditBox stamp{""};
    platform::EditBox voltage{"0"};
    platform::EditBox current{"0"};
    platform::EditBox power{"0"};
    platform::EditBox resistance{"0"};
    platform::EditBox wattHours{"0"};
    platform::EditBox ampHours{"0"};
    platform::CheckBox record{0};
    HousekeepingControls controls{.串口数据更新时间 = stamp,
                                  .电压显示框 = voltage,
                                  .电流显示框 = current,
                                  .功率显示框 = power,
                                  .电阻显示框 = resistance,
                                  .瓦时显示框 = wattHours,
                                  .安时显示框 = ampHours,
                                  .记录数据选择框 = record};
    WatchdogGlobals watchdog;
    LogStatus status;
};

// Creating the file uses up the whole tick: the header goes in, and the readings of 14:30:04 are
// not logged. Many tests below put a file with a header in place first, so that their first tick
// already writes a line.
TEST_F(HousekeepingTest, FirstTickWritesTheHeaderOnlyAndTheNextOneTheWorkedExample) {
    record.setChecked(1);
    tick();  // 14:30:04
    EXPECT_EQ(files.paths(), (std::vector<std::string>{kMarch15}));
    EXPECT_EQ(fileHex(kMarch15), kHeaderHex);
    // GBK takes two bytes for each Chinese character. The time column is 4 + 7 + 1 = 12 bytes, the
    // four readings 9 each, watt-hours 10, amp-hours 9 and CR LF 2, which makes 69.
    EXPECT_EQ(files.bytes(kMarch15)->size(), 69U);
    tick();  // 14:30:05
    EXPECT_EQ(fileHex(kMarch15), joinHex({kHeaderHex, kWorkedExampleHex}));
    EXPECT_EQ(files.openCount(), 0) << "the file is never held open between ticks";
}

// The unticked ticks at 14:30:05 and 14:30:06 leave no trace, so the log goes straight from second
// 4 to second 7. A file that already has its header is only appended to.
TEST_F(HousekeepingTest, TickingTheBoxAgainAppendsWithoutASecondHeader) {
    files.put(kMarch15, bytesOf(kHeaderHex));
    record.setChecked(1);
    tick();  // 14:30:04
    record.setChecked(0);
    tick();
    tick();
    record.setChecked(1);
    tick();  // 14:30:07
    EXPECT_EQ(*files.bytes(kMarch15),
              bytesOf(kHeaderHex) + logLine("14时30分4秒") + logLine("14时30分7秒"));
}

TEST_F(HousekeepingTest, NothingIsTouchedWhileTheBoxIsUnticked) {
    tick();
    tick();
    EXPECT_TRUE(files.paths().empty());
    // Looking for files alone would not be enough: a create that fails leaves no file but still
    // counts as a call.
    EXPECT_EQ(files.createCalls() + files.openCalls(), 0);
}

// The comma in "12,3" is neither quoted nor escaped, so that line gains a column. The emoji has no
// GBK form and becomes one question mark, while the ohm sign has one and becomes the bytes A6 B8.
// The expected bytes are spelled out by hand here, so that the conversion is not checked against
// itself.
TEST_F(HousekeepingTest, BoxTextsGoInUnchangedAndUnknownCharactersAsQuestionMarks) {
    files.put(kMarch15, bytesOf(kHeaderHex));
    record.setChecked(1);
    showReadings("12,3", "1.2😀", "-OVLD-", "Ω");
    tick();
    EXPECT_EQ(*files.bytes(kMarch15),
              bytesOf(kHeaderHex) + platform::utf8ToGbk("14时30分4秒") +
                  ",12,3,V,1.2?,A,-OVLD-,W,\xA6\xB8,R,0.1234,Wh,0.0100,Ah\r\n");
}

// Guards the order inside the tick: if the line were built before the watchdog ran, it would still
// carry 12.345 and the other old readings. The watt-hour and amp-hour totals are not the
// watchdog's to clear.
TEST_F(HousekeepingTest, StaleReadingsAreLoggedAsZeroWithTheTotalsKept) {
    files.put(kMarch15, bytesOf(kHeaderHex));
    record.setChecked(1);
    meterSending = false;
    tick();  // the stamp is empty: the readings are cleared before the line is built
    EXPECT_EQ(*files.bytes(kMarch15),
              bytesOf(kHeaderHex) + logLine("14时30分4秒", "0,V,0,A,0,W,0,R"));
}

// The names of the daily log; the date's parts are not zero-padded.
struct NameCase {
    const char* name;
    platform::LocalTime date;
    const char* file;
};

// Names the row in test listings instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const NameCase& row) {
    return out << row.name;
}

class DailyLogNameTest : public ::testing::TestWithParam<NameCase> {};

// Checks the bare name first, then the full path, which takes its date from the clock and its
// directory from the file system object.
TEST_P(DailyLogNameTest, Name) {
    EXPECT_EQ(dailyLogName(GetParam().date), GetParam().file);
    const testing::FakeClock clock(GetParam().date);
    EXPECT_EQ(dailyLogPath(clock, testing::FakeFiles("/srv/meter")),
              testing::joinPath("/srv/meter", GetParam().file));
}

// Without padding, different dates can share a name: 2024, 1, 15 and 2024, 11, 5 both run together
// as 2024115. The last two rows pin this down, and the test for the fifth of November shows what
// it means for the log.
INSTANTIATE_TEST_SUITE_P(
    Dates, DailyLogNameTest,
    ::testing::Values(NameCase{"WorkedExample", {2024, 3, 15, 14, 30, 5}, "QUMA2024315.csv"},
                      NameCase{"Christmas", {2024, 12, 25, 0, 0, 0}, "QUMA20241225.csv"},
                      NameCase{"NewYear", {2025, 1, 1, 23, 59, 59}, "QUMA202511.csv"},
                      NameCase{"FifteenthOfJanuary", {2024, 1, 15, 8, 0, 0}, "QUMA2024115.csv"},
                      NameCase{
                          "FifthOfNovemberSharesIt", {2024, 11, 5, 8, 0, 0}, "QUMA2024115.csv"}),
    [](const ::testing::TestParamInfo<NameCase>& row) { return std::string(row.param.name); });

TEST(DailyLogPath, AnExecutableInTheRootDirectory) {
    const testing::FakeClock clock({2024, 3, 15, 14, 30, 5});
    EXPECT_EQ(dailyLogPath(clock, testing::FakeFiles("")),
              testing::joinPath("", "QUMA2024315.csv"));
}

class FifthOfNovemberTest : public HousekeepingTest {
protected:
    FifthOfNovemberTest() : HousekeepingTest({2024, 11, 5, 9, 0, 0}) {}
};

// The file of 15 January already exists under the same name, so the tick at 9:00:01 takes it for
// today's log and appends at once. The lines carry only a time of day, so nothing in the file
// marks where the date changes.
TEST_F(FifthOfNovemberTest, AppendsToTheFileOfTheFifteenthOfJanuaryWithoutAHeader) {
    const std::string shared = testing::joinPath("/opt/pemvora", "QUMA2024115.csv");
    files.put(shared, bytesOf(kHeaderHex) + logLine("8时0分0秒"));
    record.setChecked(1);
    tick();
    EXPECT_EQ(*files.bytes(shared),
              bytesOf(kHeaderHex) + logLine("8时0分0秒") + logLine("9时0分1秒"));
}

class MidnightTest : public HousekeepingTest {
protected:
    MidnightTest() : HousekeepingTest({2024, 3, 15, 23, 59, 58}) {}
};

// The file name follows the date of each tick. The tick at 23:59:59 still appends to the file of
// the 15th, the one at 0:00:00 finds no file for the 16th and creates it with the header, and the
// first line of the new day is that of 0:00:01.
TEST_F(MidnightTest, TheFirstTickOfTheNewDateWritesTheHeaderOnly) {
    files.put(kMarch15, bytesOf(kHeaderHex));
    record.setChecked(1);
    tick();  // 23:59:59
    tick();  // 0:00:00 on the 16th
    tick();  // 0:00:01
    EXPECT_EQ(*files.bytes(kMarch15), bytesOf(kHeaderHex) + logLine("23时59分59秒"));
    EXPECT_EQ(*files.bytes(testing::joinPath("/opt/pemvora", "QUMA2024316.csv")),
              bytesOf(kHeaderHex) + logLine("0时0分1秒"));
}

// The stamp holds minute and second only: a meter silent for a whole hour, or a port opened
// again within the seconds of its last frame, must not look fresh until a new frame comes.
TEST_F(HousekeepingTest, TheVerdictStaysStaleUntilANewFrameAfterSilenceOrAClose) {
    tick();
    EXPECT_TRUE(watchdog.readingsFresh);
    meterSending = false;
    int freshTicks = 0;
    // A copy of the fixture's handler, needed because the next statement replaces onTick. The new
    // handler captures it and freshTicks by reference, so it must not run after this test body has
    // ended.
    const auto judge = housekeeping.onTick;
    housekeeping.onTick = [&] {
        judge();
        freshTicks += watchdog.readingsFresh ? 1 : 0;
    };
    // The last frame came at 14:30:04, stamp 1804. The ticks with ages 1 and 2 count as fresh. The
    // final tick falls on 15:30:04, when the clock's minute and second equal the stamp again, so a
    // verdict taken from the stamp alone would give a third fresh tick.
    time.advance(std::int64_t{3600} * 1000);
    EXPECT_EQ(freshTicks, 2) << "the two seconds after the last frame, then never again";
    EXPECT_EQ(readings(), (std::vector<std::string>{"0", "0", "0", "0"}));
    meterSending = true;
    tick();
    EXPECT_TRUE(watchdog.readingsFresh);

    // The silent hour left "0" in the boxes and a new stamp does not refill them, so they need
    // real texts before the test can tell whether the close keeps them.
    showReadings("12.345", "1.234", "15.234", "10.004");
    forgetReadings(stamp, watchdog);  // the port closes
    EXPECT_FALSE(watchdog.readingsFresh);
    meterSending = false;
    tick();
    EXPECT_FALSE(watchdog.readingsFresh) << "the readings from before the close";
    EXPECT_EQ(readings()[0], "12.345") << "on screen, though, they stay for the watchdog's time";
    meterSending = true;
    tick();
    EXPECT_TRUE(watchdog.readingsFresh);
}

// The watchdog: one tick at `now` with the stamp `stamp`.
struct WatchdogCase {
    const char* name;
    const char* stamp;
    int minute;
    int second;
    bool cleared;
};

// Names the row in test listings instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const WatchdogCase& row) {
    return out << row.name;
}

class WatchdogTest : public ::testing::TestWithParam<WatchdogCase> {};

// Calls the tick once without the fixture, so the age comes from the row's stamp and clock alone.
// The record box is unticked, which keeps the log out of it.
TEST_P(WatchdogTest, ClearsTheFourReadingsFromThreeSecondsOn) {
    const WatchdogCase& c = GetParam();
    const testing::FakeClock clock({2024, 3, 15, 11, c.minute, c.second});
    testing::FakeFiles files;
    platform::EditBox stamp{c.stamp};
    platform::EditBox voltage{"12.345"};
    platform::EditBox current{"1.234"};
    platform::EditBox power{"15.234"};
    // An overload text instead of a number: the watchdog must leave it as it is while fresh and
    // replace it with "0" when stale, like the numeric readings.
    platform::EditBox resistance{"-OVLD-"};
    platform::EditBox wattHours{"1.5000"};
    platform::EditBox ampHours{"0.1250"};
    const platform::CheckBox record{0};
    LogStatus status;
    WatchdogGlobals watchdog;
    housekeepingTick(HousekeepingControls{.串口数据更新时间 = stamp,
                                          .电压显示框 = voltage,
                                          .电流显示框 = current,
                                          .功率显示框 = power,
                                          .电阻显示框 = resistance,
                                          .瓦时显示框 = wattHours,
                                          .安时显示框 = ampHours,
                                          .记录数据选择框 = record},
                     watchdog, clock, files, status);
    EXPECT_EQ(watchdog.readingsFresh, !c.cleared) << "the verdict the publication follows";
    const std::vector<std::string> readings{voltage.text(), current.text(), power.text(),
                                            resistance.text()};
    if (c.cleared) {
        EXPECT_EQ(readings, (std::vector<std::string>{"0", "0", "0", "0"}));
    } else {
        EXPECT_EQ(readings, (std::vector<std::string>{"12.345", "1.234", "15.234", "-OVLD-"}));
    }
    EXPECT_EQ(wattHours.text(), "1.5000");
    EXPECT_EQ(ampHours.text(), "0.1250");
    // Clearing the readings must not alter the stamp.
    EXPECT_EQ(stamp.text(), c.stamp);
}

// The age is the clock's second within the hour less the stamp, taken modulo 3600, and 3 or more
// clears. Stamp 3598 at 0:00 gives -3598, so 2, and keeps; one second later it is 3. A stamp of
// 1205 at 20:00 gives -5, so 3595, and counts as old. The lowest 32-bit integer must not overflow
// in the subtraction: 1200 + 2147483648 leaves 2048 modulo 3600.
INSTANTIATE_TEST_SUITE_P(
    Stamps, WatchdogTest,
    ::testing::Values(WatchdogCase{"SameSecondKeeps", "1200", 20, 0, false},
                      WatchdogCase{"TwoSecondsKeep", "1200", 20, 2, false},
                      WatchdogCase{"ThreeSecondsClear", "1200", 20, 3, true},
                      WatchdogCase{"FromAnEarlierHourClears", "1200", 25, 0, true},
                      WatchdogCase{"AcrossTheHourTwoSecondsKeep", "3598", 0, 0, false},
                      WatchdogCase{"AcrossTheHourThreeSecondsClear", "3598", 0, 1, true},
                      WatchdogCase{"StampOf3599AtTwoPastClears", "3599", 0, 2, true},
                      WatchdogCase{"EmptyStampAtTheTopOfTheHourKeeps", "", 0, 2, false},
                      WatchdogCase{"EmptyStampClears", "", 0, 3, true},
                      WatchdogCase{"StampNotANumberCountsAsZero", "junk", 30, 0, true},
                      WatchdogCase{"StampAheadOfTheClockClears", "1205", 20, 0, true},
                      WatchdogCase{"StampOutOfRangeIsTakenModuloAnHour", "-2147483648", 20, 0,
                                   true}),
    [](const ::testing::TestParamInfo<WatchdogCase>& row) { return std::string(row.param.name); });

// The meter falls silent just before the top of the hour: the readings still fall to "0"
// three seconds later, on screen and in the log.
class SilentAtTheHourTest : public HousekeepingTest {
protected:
    SilentAtTheHourTest() : HousekeepingTest({2024, 3, 15, 10, 59, 57}) {}
};

// The last stamp is 3598. The ages at the three silent ticks are 1, 2 and 3, and only the last
// clears the boxes. The lines of 10:59:59 and 11:00:00 therefore repeat the old readings, and the
// zeros begin with the line of 11:00:01.
TEST_F(SilentAtTheHourTest, ReadingsFallToZeroAcrossTheHour) {
    files.put(kMarch15, bytesOf(kHeaderHex));
    record.setChecked(1);
    tick();  // 10:59:58, the last data
    meterSending = false;
    tick();  // 10:59:59
    tick();  // 11:00:00
    EXPECT_EQ(readings()[0], "12.345");
    tick();  // 11:00:01
    EXPECT_EQ(readings(), (std::vector<std::string>{"0", "0", "0", "0"}));
    EXPECT_EQ(*files.bytes(kMarch15), bytesOf(kHeaderHex) + logLine("10时59分58秒") +
                                          logLine("10时59分59秒") + logLine("11时0分0秒") +
                                          logLine("11时0分1秒", "0,V,0,A,0,W,0,R"));
}

// Each way the file can fail: the tick loses its line, nothing in the file changes, and the
// next tick tries again.
TEST_F(HousekeepingTest, ADirectoryThatCannotBeWrittenLosesTheTickAndTheNextOneCreates) {
    record.setChecked(1);
    files.setDirectoryWritable(false);
    tick();
    tick();
    EXPECT_TRUE(files.paths().empty());
    EXPECT_EQ(files.createCalls(), 2);
    files.setDirectoryWritable(true);
    tick();
    EXPECT_EQ(*files.bytes(kMarch15), bytesOf(kHeaderHex));
}

// The hook makes the file read-only between its creation and its opening, which leaves it without
// a header. The next tick finds the file already there, so unlike a tick that creates it, it
// writes the header and its own data line together.
TEST_F(HousekeepingTest, AFileCreatedButNotOpenedGetsItsHeaderBeforeTheFirstLine) {
    record.setChecked(1);
    files.beforeOpen = [this](const std::string& path) { files.setReadOnly(path, true); };
    tick();  // 14:30:04: created, but the open fails
    EXPECT_EQ(*files.bytes(kMarch15), "");
    files.beforeOpen = nullptr;
    files.setReadOnly(kMarch15, false);
    tick();  // 14:30:05
    EXPECT_EQ(fileHex(kMarch15), joinHex({kHeaderHex, kWorkedExampleHex}));
}

TEST_F(HousekeepingTest, AReadOnlyFileLosesTheLineUntilItCanBeWrittenAgain) {
    files.put(kMarch15, bytesOf(kHeaderHex));
    files.setReadOnly(kMarch15, true);
    record.setChecked(1);
    tick();
    EXPECT_EQ(*files.bytes(kMarch15), bytesOf(kHeaderHex));
    files.setReadOnly(kMarch15, false);
    tick();
    EXPECT_EQ(fileHex(kMarch15), joinHex({kHeaderHex, kWorkedExampleHex}));
}

TEST_F(HousekeepingTest, AFileHeldByAnotherWriterLosesTheLine) {
    files.put(kMarch15, bytesOf(kHeaderHex));
    record.setChecked(1);
    {
        // The handle lives only as long as this block. It must be released before the second tick,
        // which could not open the file for appending otherwise.
        const auto other = files.openForAppend(kMarch15);
        ASSERT_NE(other, nullptr);
        tick();
        EXPECT_EQ(*files.bytes(kMarch15), bytesOf(kHeaderHex));
    }
    tick();
    EXPECT_EQ(fileHex(kMarch15), joinHex({kHeaderHex, kWorkedExampleHex}));
}

// The hook removes the file after the tick has found it but before it opens it. Opening does not
// create, hence no create call in this tick; a file made at that point would begin with a data
// line and no header.
TEST_F(HousekeepingTest, AFileDeletedBetweenTheCheckAndTheOpenIsNotRecreatedInThatTick) {
    files.put(kMarch15, bytesOf(kHeaderHex));
    record.setChecked(1);
    files.beforeOpen = [this](const std::string& path) { files.remove(path); };
    tick();
    EXPECT_FALSE(files.bytes(kMarch15).has_value());
    EXPECT_EQ(files.createCalls(), 0);
    files.beforeOpen = nullptr;
    tick();  // 14:30:05 creates anew, header only
    EXPECT_EQ(*files.bytes(kMarch15), bytesOf(kHeaderHex));
}

TEST_F(HousekeepingTest, AFullDiskLeavesNoTornLine) {
    const std::string before = bytesOf(kHeaderHex) + logLine("14时30分3秒");
    files.put(kMarch15, before);
    // A line for this second is 68 bytes long, so only its first 20 fit. The short write is
    // counted, and those 20 bytes must be cut off again to leave the earlier content exactly as it
    // was.
    files.setFreeSpace(20);
    record.setChecked(1);
    tick();
    EXPECT_EQ(files.shortWrites(), 1);
    EXPECT_EQ(*files.bytes(kMarch15), before);
    files.setFreeSpace(std::nullopt);
    tick();
    EXPECT_EQ(*files.bytes(kMarch15), before + logLine("14时30分5秒"));
}

// Only the first write is set to fail, so a data line tried after the failed header would succeed
// and stand first in the file. The tick must stop at the header; the next one then writes both.
// The open count checks that the failing path closes the file too.
TEST_F(HousekeepingTest, AFailedHeaderKeepsTheDataLineOut) {
    files.put(kMarch15, "");
    record.setChecked(1);
    files.failNextWrites(1);
    tick();
    EXPECT_EQ(*files.bytes(kMarch15), "");
    tick();
    EXPECT_EQ(fileHex(kMarch15), joinHex({kHeaderHex, kWorkedExampleHex}));
    EXPECT_EQ(files.openCount(), 0);
}

// A recording over several days of virtual time: one file per date, each with its header once
// and a line for every tick but the one that created it.
TEST_F(MidnightTest, ThreeDaysOfRecordingGiveThreeWholeFiles) {
    record.setChecked(1);
    time.advance(3 * 86'400'000LL);  // 23:59:59 on the 15th to 23:59:58 on the 18th
    const std::string header = bytesOf(kHeaderHex);
    for (const char* day : {"QUMA2024316.csv", "QUMA2024317.csv"}) {
        const std::string bytes = *files.bytes(testing::joinPath("/opt/pemvora", day));
        // rfind gives the last occurrence, so a result of 0 shows both that the file starts with
        // the header and that the header is not repeated later on.
        EXPECT_EQ(bytes.rfind(header), 0U) << day;
        std::size_t lines = 0;
        for (std::size_t at = bytes.find("\r\n"); at != std::string::npos;
             at = bytes.find("\r\n", at + 2)) {
            ++lines;
        }
        EXPECT_EQ(lines, 86'400U) << day;  // the header and 86399 data lines
        EXPECT_TRUE(bytes.ends_with(logLine("23时59分59秒"))) << day;
    }
}

// How each way of failing shows in the status: the reason of the first tick that lost its
// line, the time that loss began, and the counts; the tick that writes again ends the loss.
struct LossCase {
    const char* name;
    std::function<void(testing::FakeFiles&)> fault;
    std::function<void(testing::FakeFiles&)> mend;
    const char* reason;
};

// Names the row in test listings.
std::ostream& operator<<(std::ostream& out, const LossCase& row) {
    return out << row.name;
}

// HousekeepingTest already derives from the test base class, so the parameter is added through
// WithParamInterface; TestWithParam would bring in that base a second time.
class LogLossTest : public HousekeepingTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(LogLossTest, IsReportedWithItsReasonUntilALineIsWrittenAgain) {
    const std::string header = bytesOf(kHeaderHex);
    files.put(kMarch15, header + logLine("14时30分3秒"));
    record.setChecked(1);
    int changes = 0;
    const auto subscription = status.changed.subscribe([&] { ++changes; });
    tick();  // 14:30:04: written
    EXPECT_FALSE(status.losing());
    EXPECT_EQ(changes, 0);

    GetParam().fault(files);
    // Taken after the fault, because some faults remove or replace the file themselves. What is
    // checked is that the two lost ticks add no change of their own.
    const std::string before = files.bytes(kMarch15).value_or("<none>");
    tick();  // 14:30:05: lost
    tick();  // 14:30:06: lost
    EXPECT_TRUE(status.losing());
    EXPECT_EQ(status.lossSince(), (platform::LocalTime{2024, 3, 15, 14, 30, 5}));
    EXPECT_EQ(status.lossReason(), GetParam().reason);
    EXPECT_EQ(status.lossText(),
              std::string("lines lost from 2024-03-15 14:30:05 on: ") + GetParam().reason);
    EXPECT_EQ(status.linesWritten(), 1);
    EXPECT_EQ(status.linesLost(), 2);
    EXPECT_EQ(status.lossLines(), 2);
    EXPECT_EQ(changes, 1) << "one change for the start of the loss, none for its length";
    EXPECT_EQ(files.bytes(kMarch15).value_or("<none>"), before) << "the file is left as it was";

    GetParam().mend(files);
    // One good tick ends the loss and raises the second change. The total of lost lines and the
    // last reason stay, while the loss text, which describes a current loss, is cleared.
    tick();  // 14:30:07: written again
    EXPECT_FALSE(status.losing());
    EXPECT_EQ(status.lossText(), "");
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(status.linesWritten(), 2);
    EXPECT_EQ(status.linesLost(), 2);
    EXPECT_EQ(status.lossReason(), GetParam().reason) << "the last loss is remembered";
}

// Reasons name the file without its directory. FailingWrites needs no mend: it fails two writes,
// each lost tick uses up one, and the third tick succeeds by itself.
INSTANTIATE_TEST_SUITE_P(
    Faults, LogLossTest,
    ::testing::Values(LossCase{"AFolderOfTheFilesName",
                               [](testing::FakeFiles& f) { f.putDirectory(kMarch15); },
                               [](testing::FakeFiles& f) { f.put(kMarch15, bytesOf(kHeaderHex)); },
                               "cannot open QUMA2024315.csv: is a directory"},
                      LossCase{"AReadOnlyFile",
                               [](testing::FakeFiles& f) { f.setReadOnly(kMarch15, true); },
                               [](testing::FakeFiles& f) { f.setReadOnly(kMarch15, false); },
                               "cannot open QUMA2024315.csv: permission denied"},
                      LossCase{"ADirectoryThatCannotBeWritten",
                               [](testing::FakeFiles& f) {
                                   f.remove(kMarch15);
                                   f.setDirectoryWritable(false);
                               },
                               [](testing::FakeFiles& f) {
                                   f.setDirectoryWritable(true);
                                   // Puts a file with a header back. Without it the next tick
                                   // would have to create one, which gives a header but no line,
                                   // and the loss would last a tick longer than the test expects.
                                   f.put(kMarch15, bytesOf(kHeaderHex));
                               },
                               "cannot create QUMA2024315.csv: permission denied"},
                      LossCase{"AFullDisk", [](testing::FakeFiles& f) { f.setFreeSpace(10); },
                               [](testing::FakeFiles& f) { f.setFreeSpace(std::nullopt); },
                               "cannot write QUMA2024315.csv: no space left on device"},
                      LossCase{"FailingWrites", [](testing::FakeFiles& f) { f.failNextWrites(2); },
                               [](testing::FakeFiles& /*f*/) {},
                               "cannot write QUMA2024315.csv: input/output error"}),
    [](const ::testing::TestParamInfo<LossCase>& row) { return std::string(row.param.name); });

TEST_F(HousekeepingTest, AFileHeldByAnotherProgramIsALossWithItsReason) {
    files.put(kMarch15, bytesOf(kHeaderHex));
    record.setChecked(1);
    const auto other = files.openForAppend(kMarch15);
    ASSERT_NE(other, nullptr);
    tick();
    EXPECT_EQ(status.lossReason(), "cannot open QUMA2024315.csv: locked by another program");
}

// The reason follows the latest lost line while the loss lasts; the start stays.
TEST_F(HousekeepingTest, ANewReasonDuringALossIsTakenUpButTheStartIsKept) {
    files.put(kMarch15, bytesOf(kHeaderHex));
    record.setChecked(1);
    int changes = 0;
    const auto subscription = status.changed.subscribe([&] { ++changes; });
    files.setReadOnly(kMarch15, true);
    tick();  // 14:30:04
    files.setReadOnly(kMarch15, false);
    files.setFreeSpace(0);
    tick();  // 14:30:05
    EXPECT_EQ(status.lossSince(), (platform::LocalTime{2024, 3, 15, 14, 30, 4}));
    EXPECT_EQ(status.lossReason(), "cannot write QUMA2024315.csv: no space left on device");
    EXPECT_EQ(changes, 2);
}

// The tick that starts a file at the start of a recording writes its header only, by design,
// and owes no line; a tick with the record box unticked owes none either, and ends a loss.
TEST_F(HousekeepingTest, ATickThatOwesNoLineLosesNone) {
    record.setChecked(1);
    tick();  // 14:30:04: the header only
    EXPECT_FALSE(status.losing());
    EXPECT_EQ(status.linesLost(), 0);

    files.setReadOnly(kMarch15, true);
    tick();  // 14:30:05: lost
    EXPECT_TRUE(status.losing());
    // The file is still read-only here, so the loss ends because the box is unticked and not
    // because a write succeeded. The count of lost lines stays at 1.
    record.setChecked(0);
    tick();
    EXPECT_FALSE(status.losing()) << "no line is due, so none is lost";
    EXPECT_EQ(status.linesLost(), 1);
}

// The day's file must be started again in the middle of a recording: the tick that writes its
// new header has no data line in the file, so its second is lost (and reported, when it is the
// first), and the loss ends with the next tick, whose line is the first in the new file.
struct StartedAgainCase {
    const char* name;
    std::function<void(testing::FakeFiles&)> fault;  // after the line of 14:30:04
    std::function<void(testing::FakeFiles&)> mend;   // after the first tick that loses
    const char* reason;                              // of that tick
    int lost;
};

std::ostream& operator<<(std::ostream& out, const StartedAgainCase& row) {
    return out << row.name;
}

class StartedAgainTest : public HousekeepingTest,
                         public ::testing::WithParamInterface<StartedAgainCase> {};

// The first line at 14:30:04 puts the recording under way, which is what makes a later header-only
// tick a loss. With lost = 1 the new header comes at :05 and the line at :06; with lost = 2 the
// open fails at :05, the header comes at :06 and the line at :07.
TEST_P(StartedAgainTest, TheTickOfTheNewHeaderIsLostAndTheNextLineEndsTheLoss) {
    const StartedAgainCase& c = GetParam();
    record.setChecked(1);
    files.put(kMarch15, bytesOf(kHeaderHex));
    tick();  // 14:30:04: written
    c.fault(files);
    tick();  // 14:30:05
    EXPECT_TRUE(status.losing());
    EXPECT_EQ(status.lossReason(), c.reason);
    c.mend(files);
    // The bound of five ticks lets a loss that never ends fail at the next expectation instead of
    // looping forever.
    for (int more = 0; more < 5 && status.losing(); ++more) {
        tick();
    }
    EXPECT_FALSE(status.losing());
    EXPECT_EQ(status.lossSince(), (platform::LocalTime{2024, 3, 15, 14, 30, 5}));
    EXPECT_EQ(status.lossLines(), c.lost);
    EXPECT_EQ(status.linesLost(), c.lost);
    EXPECT_EQ(status.linesWritten(), 2);
    // The line that ends the loss is the one the new file holds after its header.
    const int again = 5 + c.lost;
    // The loss starts at second 5 and takes one second per lost line, so the first good line comes
    // at second 5 + lost: 6 or 7. The line of 14:30:04 went with the old file, so the new one
    // holds this line alone after its header.
    EXPECT_EQ(status.writtenAgainAt(), (platform::LocalTime{2024, 3, 15, 14, 30, again}));
    EXPECT_EQ(files.bytes(kMarch15).value_or("<none>"),
              bytesOf(kHeaderHex) + logLine("14时30分" + std::to_string(again) + "秒"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartedAgainTest,
    ::testing::Values(
        StartedAgainCase{"TheFileWasRemoved", [](testing::FakeFiles& f) { f.remove(kMarch15); },
                         [](testing::FakeFiles& /*f*/) {},
                         "QUMA2024315.csv was gone: started again, with its header", 1},
        StartedAgainCase{"TheFolderWasMovedAway",
                         [](testing::FakeFiles& f) { f.removeDirectory(); },
                         [](testing::FakeFiles& /*f*/) {},
                         "the log folder /opt/pemvora was gone: made again, with a new "
                         "QUMA2024315.csv",
                         1},
        StartedAgainCase{"AFolderStoodInItsPlace",
                         [](testing::FakeFiles& f) {
                             // The file has to go first, so that a directory can take its name.
                             // Its mend removes only the directory, which leaves nothing there, so
                             // the next tick creates the file and is lost as well.
                             f.remove(kMarch15);
                             f.putDirectory(kMarch15);
                         },
                         [](testing::FakeFiles& f) { f.remove(kMarch15); },
                         "cannot open QUMA2024315.csv: is a directory", 2}),
    [](const ::testing::TestParamInfo<StartedAgainCase>& row) {
        return std::string(row.param.name);
    });

// An append-only file that refuses the cut-back after a short write: the loss says the torn
// part stays, and the next line goes in whole, on a line of its own.
TEST_F(HousekeepingTest, ATornPartAnAppendOnlyFileKeepsIsReportedAndEndedBeforeTheNextLine) {
    const std::string before = bytesOf(kHeaderHex);
    files.put(kMarch15, before);
    files.setAppendOnly(kMarch15, true);
    // Six bytes hold exactly "14时30" in GBK: two digits, one two-byte character and two more
    // digits. That is the torn part expected below.
    files.setFreeSpace(6);
    record.setChecked(1);
    tick();  // 14:30:04
    EXPECT_EQ(status.lossReason(),
              "cannot write QUMA2024315.csv: no space left on device; the part written stays in "
              "the file, since it cannot be cut back: operation not permitted");
    EXPECT_EQ(*files.bytes(kMarch15), before + logLine("14时30分4秒").substr(0, 6));
    files.setFreeSpace(std::nullopt);
    tick();  // 14:30:05
    EXPECT_FALSE(status.losing());
    // The CR LF after the torn bytes closes them off as a line of their own. Without it the line
    // of 14:30:05 would run on from "14时30" and both would be unreadable.
    EXPECT_EQ(*files.bytes(kMarch15),
              before + logLine("14时30分4秒").substr(0, 6) + "\r\n" + logLine("14时30分5秒"));
}

}  // namespace
}  // namespace pemvora::history
