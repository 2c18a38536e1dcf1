/*
 * Checks readLogLine, which splits the GBK bytes of one log line into a time of day and six
 * quantities, each with its text and its number. Good lines must return LineFault::None and fill
 * the LogLine. Bad ones must return the fault that fits best, and describeFault must put it into
 * words. The tests write lines in UTF-8 and convert them first, since the same text left in UTF-8
 * is a fault of its own.
 */
#include "recording/log_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "history/housekeeping.h"
#include "platform/gbk.h"

namespace pemvora::recording {
namespace {

using platform::utf8ToGbk;

const std::string kWorkedExample =
    "14时30分5秒,12.345,V,1.234,A,15.234,W,10.004,R,0.1234,Wh,0.0100,Ah";

TEST(LogLineTest, ReadsADataLineWithItsTexts) {
    LogLine line;
    // The carriage return stays on the line, as it does when a file is split at LF; it must not
    // become part of the last unit.
    const std::string bytes = utf8ToGbk(kWorkedExample) + "\r";
    ASSERT_EQ(readLogLine(bytes, false, line), LineFault::None);
    EXPECT_EQ(line.secondOfDay, 14 * 3600 + 30 * 60 + 5);
    const char* texts[] = {"12.345", "1.234", "15.234", "10.004", "0.1234", "0.0100"};
    const double values[] = {12.345, 1.234, 15.234, 10.004, 0.1234, 0.01};
    // The texts keep the logged form, so 0.0100 stays as it is while its number is 0.01. Both
    // arrays follow the order of the fields in the line.
    for (std::size_t q = 0; q < kQuantities; ++q) {
        EXPECT_EQ(line.texts[q], texts[q]);
        EXPECT_DOUBLE_EQ(line.values[q], values[q]);
    }
}

TEST(LogLineTest, ReadsWhatTheBoxesCanHold) {
    struct Case {
        const char* name;
        std::string line;
        int secondOfDay;
        Quantity quantity;
        double value;  // NaN for -OVLD-
    };
    const double overload = std::nan("");
    const Case cases[] = {
        {"overload power", "0时0分0秒,316.23,V,316.23,A,-OVLD-,W,1.0000,R,0,Wh,0,Ah", 0, kPower,
         overload},
        {"overload resistance", "23时59分59秒,5.0000,V,0,A,0,W,-OVLD-,R,0,Wh,0,Ah", 86'399,
         kResistance, overload},
        {"the stopwatch never ran", "9时5分3秒,0,V,0,A,0,W,0,R,0,Wh,0,Ah", 32'703, kEnergy, 0},
        {"a total in exponent form", "9时5分3秒,0,V,0,A,0,W,0,R,1e-05,Wh,0,Ah", 32'703, kEnergy,
         1e-05},
        {"two-digit fields", "09时05分03秒,1,V,0,A,0,W,0,R,0,Wh,0,Ah", 32'703, kVoltage, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogLine line;
        const std::string bytes = utf8ToGbk(c.line);
        ASSERT_EQ(readLogLine(bytes, false, line), LineFault::None);
        EXPECT_EQ(line.secondOfDay, c.secondOfDay);
        // NaN compares unequal even to itself, so an overload needs isnan. Its text is still kept
        // beside the NaN.
        if (std::isnan(c.value)) {
            EXPECT_TRUE(std::isnan(line.values[c.quantity]));
            EXPECT_EQ(line.texts[c.quantity], platform::kOverloadText);
        } else {
            EXPECT_DOUBLE_EQ(line.values[c.quantity], c.value);
        }
    }
}

TEST(LogLineTest, NamesWhyALineIsNoDataLine) {
    struct Case {
        const char* name;
        std::string bytes;
        // True when the file ended before a line end came. It changes the verdict: the example
        // less its last byte is CutShort when true, as the rest was never written, but a wrong
        // Unit when false.
        bool unterminated;
        LineFault fault;
        const char* description;
    };
    const std::string gbk = utf8ToGbk(kWorkedExample);
    // Too few fields mean CutShort even in a terminated line, while too many mean FieldCount. The
    // cut line run into the next has 5 commas in its first 30 bytes and 12 in the whole line after
    // them, which makes 18 fields. The overlong row is nothing but commas, so the length has to be
    // judged before the fields are counted.
    const Case cases[] = {
        {"header", utf8ToGbk(history::kLogHeader), false, LineFault::Header, "header"},
        {"header with CR", utf8ToGbk(history::kLogHeader) + "\r", false, LineFault::Header,
         "header"},
        {"cut after seven fields", gbk.substr(0, gbk.find(",W,") + 2), true, LineFault::CutShort,
         "cut short (7 of 13 fields)"},
        {"cut inside the last unit", gbk.substr(0, gbk.size() - 1), true, LineFault::CutShort,
         "cut short at the end of the file"},
        {"a cut line run into the next", gbk.substr(0, 30) + gbk, false, LineFault::FieldCount,
         " fields, not 13"},
        {"empty", "", false, LineFault::CutShort, "1 of 13 fields"},
        {"UTF-8 copy", kWorkedExample, false, LineFault::Utf8, "UTF-8"},
        {"UTF-8 header", history::kLogHeader, false, LineFault::Utf8, "iconv"},
        {"hour 24", utf8ToGbk("24时0分0秒,0,V,0,A,0,W,0,R,0,Wh,0,Ah"), false, LineFault::Time,
         "14时30分5秒"},
        {"colons", "14:30:05,0,V,0,A,0,W,0,R,0,Wh,0,Ah", false, LineFault::Time, "time"},
        {"three digits", utf8ToGbk("140时0分0秒,0,V,0,A,0,W,0,R,0,Wh,0,Ah"), false, LineFault::Time,
         "time"},
        {"unit out of place", utf8ToGbk("1时0分0秒,0,A,0,V,0,W,0,R,0,Wh,0,Ah"), false,
         LineFault::Unit, "unit"},
        {"unit cut in a whole line", gbk.substr(0, gbk.size() - 1), false, LineFault::Unit, "unit"},
        {"a word for a value", utf8ToGbk("1时0分0秒,abc,V,0,A,0,W,0,R,0,Wh,0,Ah"), false,
         LineFault::Value, "neither a number"},
        {"infinity", utf8ToGbk("1时0分0秒,inf,V,0,A,0,W,0,R,0,Wh,0,Ah"), false, LineFault::Value,
         "number"},
        {"number with trailing text", utf8ToGbk("1时0分0秒,1.5V,V,0,A,0,W,0,R,0,Wh,0,Ah"), false,
         LineFault::Value, "number"},
        {"empty value", utf8ToGbk("1时0分0秒,,V,0,A,0,W,0,R,0,Wh,0,Ah"), false, LineFault::Value,
         "number"},
        {"random bytes", std::string("\x93\x01\xff\xfe,,,\xa1\x07", 9), false, LineFault::CutShort,
         "cut short"},
        {"overlong", std::string(kLongestLine + 1, ','), false, LineFault::Overlong, "longer than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogLine line;
        EXPECT_EQ(readLogLine(c.bytes, c.unterminated, line), c.fault);
        // The description is made from the bytes as well as the fault, since texts such as "7 of
        // 13 fields" need a count. A fragment is searched for, so the wording around it may
        // change.
        EXPECT_NE(describeFault(c.fault, c.bytes).find(c.description), std::string::npos)
            << describeFault(c.fault, c.bytes);
    }
}

// A whole line at the very end of a file that lacks only its CR LF is a data line.
TEST(LogLineTest, TakesAWholeLastLineWithoutLineEnd) {
    LogLine line;
    // The flag alone must not condemn a line: all 13 fields are there and the last unit is
    // complete. One byte less with the same flag is CutShort in the table above.
    EXPECT_EQ(readLogLine(utf8ToGbk(kWorkedExample), true, line), LineFault::None);
}

}  // namespace
}  // namespace pemvora::recording
