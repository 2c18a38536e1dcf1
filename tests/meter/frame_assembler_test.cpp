#include "meter/frame_assembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/number_text.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/hex.h"

namespace pemvora::meter {
namespace {

// The boxes and globals an assembler writes, and the assembler on them.
struct AssemblerRig {
    explicit AssemblerRig(const platform::Clock& clock)
        : assembler{MeterControls{.临时转换框 = buffer,
                                  .串口数据更新时间 = stamp,
                                  .电压显示框 = voltage,
                                  .电流显示框 = current,
                                  .功率显示框 = power,
                                  .电阻显示框 = resistance},
                    globals, clock} {}

    platform::EditBox buffer{""};
    platform::EditBox stamp{""};
    platform::EditBox voltage{"0"};
    platform::EditBox current{"0"};
    platform::EditBox power{"0"};
    platform::EditBox resistance{"0"};
    MeterGlobals globals;
    MeterFrameAssembler assembler;
};

class FrameAssemblerTest : public ::testing::Test {
protected:
    void feed(std::string_view hex) {
        for (const std::uint8_t byte : testing::hexBytes(hex)) {
            assembler(byte);
        }
    }

    testing::FakeClock clock{{2024, 3, 15, 10, 20, 0}};
    AssemblerRig rig{clock};
    platform::EditBox& buffer = rig.buffer;
    platform::EditBox& stamp = rig.stamp;
    platform::EditBox& voltage = rig.voltage;
    platform::EditBox& current = rig.current;
    platform::EditBox& power = rig.power;
    platform::EditBox& resistance = rig.resistance;
    MeterGlobals& globals = rig.globals;
    MeterFrameAssembler& assembler = rig.assembler;
};

TEST_F(FrameAssemblerTest, WorkedExampleDecodesAndEmptiesTheBuffer) {
    feed("A1 07 00 10");
    EXPECT_EQ(buffer.text(), "161.7.0.16");
    EXPECT_EQ(globals.frameByteCount, 4);
    feed("01 02 03 04 05");
    EXPECT_EQ(buffer.text(), "161.7.0.16.12345");
    feed("00 01 02 03 04");
    EXPECT_EQ(voltage.text(), "12.345");
    EXPECT_EQ(current.text(), "1.234");
    EXPECT_EQ(power.text(), "15.234");
    EXPECT_EQ(resistance.text(), "10.004");
    EXPECT_EQ(buffer.text(), "");
    EXPECT_EQ(globals.frameOpen, 0);
    EXPECT_EQ(globals.frameByteCount, 0);
}

struct FrameCase {
    const char* name;
    const char* bytes;
    const char* voltage;
    const char* current;
};

// Names the row in test listings instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const FrameCase& row) {
    return out << row.name;
}

class FrameDecodeTest : public FrameAssemblerTest,
                        public ::testing::WithParamInterface<FrameCase> {};

TEST_P(FrameDecodeTest, PlacesTheDecimalPoints) {
    current.setText("prev");
    feed(GetParam().bytes);
    EXPECT_EQ(voltage.text(), GetParam().voltage);
    EXPECT_EQ(current.text(), GetParam().current);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, FrameDecodeTest,
    ::testing::Values(
        FrameCase{"AllZeroFourDecimals", "A0 00 00 20 00 00 00 00 00 00 00 00 00 00", "0.0000",
                  "0.00"},
        FrameCase{"AllNinesTwoDecimals", "A2 00 00 00 09 09 09 09 09 09 09 09 09 09", "999.99",
                  "9.9999"},
        FrameCase{"SmallVoltage", "A0 00 00 10 00 00 00 01 02 00 00 00 00 05", "0.0012", "0.005"},
        FrameCase{"UnknownRangeKeepsTheCurrent", "A1 00 00 30 01 02 03 04 05 00 01 02 03 04",
                  "12.345", "prev"},
        FrameCase{"MarkerAtOffset7RestartsTheFrame",
                  "A1 00 00 10 01 02 A0 00 00 20 05 00 00 00 00 00 00 00 00 07", "5.0000", "0.07"},
        FrameCase{"BytesBeforeTheFirstMarkerAreIgnored",
                  "01 02 10 20 A1 00 00 10 01 02 03 04 05 00 01 02 03 04", "12.345", "1.234"}),
    [](const ::testing::TestParamInfo<FrameCase>& row) { return std::string(row.param.name); });

TEST_F(FrameAssemblerTest, AMarkerAsFourteenthByteStartsANewFrameUndecoded) {
    feed("A1 00 00 10 01 02 03 04 05 00 01 02 03 A2");
    EXPECT_EQ(voltage.text(), "0");
    EXPECT_EQ(buffer.text(), "162");
    EXPECT_EQ(globals.frameOpen, 1);
    EXPECT_EQ(globals.frameByteCount, 1);
}

constexpr const char* kGoodFrame = "A1 00 00 10 01 02 03 04 05 00 01 02 03 04";

// Only a frame that decodes moves the data stamp; whatever else the line carries leaves it,
// so that the watchdog sees a meter that sends nothing but noise as silent.
TEST_F(FrameAssemblerTest, OnlyADecodedFrameMovesTheStamp) {
    struct Case {
        const char* name;
        const char* bytes;
    } const cases[] = {
        {"BytesOutsideAFrame", "01 20 FF 00 09"},
        {"AFrameCutShortByAMarker", "A1 00 00 10 01 02 03 A1 00 00 10 01"},
        {"ADigitByteAboveNine", "A1 00 00 10 01 02 03 04 05 00 01 0A 03 04"},
        {"AFrameBehindAnUnknownMarker", "A3 00 00 10 01 02 03 04 05 00 01 02 03 04"},
    };
    feed(kGoodFrame);
    ASSERT_EQ(stamp.text(), "1200");
    for (const Case& c : cases) {
        clock.advanceSeconds(1);
        feed(c.bytes);
        EXPECT_EQ(stamp.text(), "1200") << c.name;
        EXPECT_EQ(voltage.text(), "12.345") << c.name;
    }
    feed(kGoodFrame);
    EXPECT_EQ(stamp.text(), "1204");
}

TEST_F(FrameAssemblerTest, StampIsMinuteAndSecondOfTheHour) {
    clock.set({2024, 3, 15, 10, 59, 59});
    feed(kGoodFrame);
    EXPECT_EQ(stamp.text(), "3599");
    clock.advanceSeconds(1);
    feed(kGoodFrame);
    EXPECT_EQ(stamp.text(), "0");
}

// A frame's stamp is the second its last byte arrived in, not the one of its marker.
TEST_F(FrameAssemblerTest, TheStampIsTakenAtTheLastByteOfTheFrame) {
    feed("A1 00 00 10 01 02 03 04 05 00 01 02 03");
    EXPECT_EQ(stamp.text(), "");
    clock.advanceSeconds(1);
    feed("04");
    EXPECT_EQ(stamp.text(), "1201");
}

TEST_F(FrameAssemblerTest, ADigitByteAboveNineDropsTheWholeFrame) {
    feed("A1 00 00 10 01 02 03 04 05 00 01 02 03 04");
    clock.advanceSeconds(1);
    // 0x0C at offset 4: would read "12" and three more digits as the voltage.
    power.setText("kept");
    resistance.setText("kept");
    feed("A1 00 00 10 0C 02 03 04 05 00 01 02 03 04");
    EXPECT_EQ(voltage.text(), "12.345");  // the previous frame's readings stand
    EXPECT_EQ(current.text(), "1.234");
    EXPECT_EQ(power.text(), "kept");  // and the readout did not run
    EXPECT_EQ(resistance.text(), "kept");
    EXPECT_EQ(buffer.text(), "");
    EXPECT_EQ(globals.frameOpen, 0);
    EXPECT_EQ(stamp.text(), "1200") << "noise is no sign of a live meter";
    // Noise in the current digits too, then a good frame decodes again.
    feed("A0 00 00 20 00 00 00 00 00 00 00 00 00 FF");
    EXPECT_EQ(current.text(), "1.234");
    feed("A0 00 00 20 00 00 00 00 01 00 00 00 00 02");
    EXPECT_EQ(voltage.text(), "0.0001");
    EXPECT_EQ(current.text(), "0.02");
}

TEST_F(FrameAssemblerTest, ReopenWithFrameOpenZeroWaitsForTheNextMarker) {
    feed("A1 00 00 10 01 02");
    globals.frameOpen = 0;  // what pressing the open button does
    feed("03 04 05 00 01 02 03 04 05 06 07 08");
    EXPECT_EQ(voltage.text(), "0");
    feed("A1 00 00 10 01 02 03 04 05 00 01 02 03 04");
    EXPECT_EQ(voltage.text(), "12.345");
}

// Only whole frames count: decoded ones with their readings, and those dropped as noise; a frame
// cut short by a marker, or abandoned by a reopen, is neither.
TEST_F(FrameAssemblerTest, TalliesDecodedAndNoiseFramesAndTheRangeOfTheReadings) {
    EXPECT_EQ(assembler.tally().volts.mean(), 0.0) << "no reading yet";
    feed("A1 00 00 10 01 02 03 04 05 00 01 02 03 04");  // 12.345 V 1.234 A
    feed("A1 00 00 10 0C 02 03 04 05 00 01 02 03 04");  // noise
    feed("A1 00 00 10 01 02 A2");                       // cut short
    feed("A0 00 00 20 00 00 00 00 01 00 00 00 00 02");  // 0.0001 V 0.02 A
    feed("A2 00 00 00 09 09 09");                       // abandoned
    globals.frameOpen = 0;
    feed("09 09 00 00 00 00 05");
    feed("A2 00 00 00 02 00 00 00 00 00 00 00 00 05");  // 200.00 V 0.0005 A
    const FrameTally& tally = assembler.tally();
    EXPECT_EQ(tally.decoded, 3);
    EXPECT_EQ(tally.noise, 1);
    EXPECT_EQ(tally.volts.count, 3);
    EXPECT_EQ(tally.volts.min, 0.0001);
    EXPECT_EQ(tally.volts.max, 200.0);
    EXPECT_DOUBLE_EQ(tally.volts.mean(), (12.345 + 0.0001 + 200.0) / 3);
    EXPECT_EQ(tally.amps.min, 0.0005);
    EXPECT_EQ(tally.amps.max, 1.234);
    EXPECT_DOUBLE_EQ(tally.amps.mean(), (1.234 + 0.02 + 0.0005) / 3);
}

// Whatever the line carries, the boxes only ever hold texts the decoder and readout write.
TEST_F(FrameAssemblerTest, RandomBytesLeaveOnlyWellFormedReadings) {
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> pick(0, 5);
    std::set<std::string> voltages;
    for (int i = 0; i < 200000; ++i) {
        // Bias the stream towards markers and digits so that many frames complete.
        const int kind = pick(random);
        const int byte = kind == 0  ? 160 + digit(random) % 3
                         : kind < 4 ? digit(random)
                                    : anyByte(random);
        assembler(byte);
        const std::string v = voltage.text();
        if (v != "0") {
            voltages.insert(v);
            const auto point = v.find('.');
            ASSERT_NE(point, std::string::npos) << v;
            const auto decimals = v.size() - point - 1;
            ASSERT_GE(decimals, 2U) << v;
            ASSERT_LE(decimals, 4U) << v;
            ASSERT_LT(platform::textToNumber(v), 1000.0) << v;
        }
        const std::string c = current.text();
        ASSERT_LT(platform::textToNumber(c), 1000.0) << c;
        ASSERT_LE(buffer.text().size(), 3U + 3 * 4 + 3 * 10) << buffer.text();
    }
    EXPECT_GT(voltages.size(), 10U);
}

TEST_F(FrameAssemblerTest, BytesToFrameEndCountsTheRestOfTheFrameInHand) {
    struct Case {
        const char* name;
        const char* bytes;
        int expected;
    } const cases[] = {
        {"NothingYet", "", 14},
        {"BytesOutsideAFrame", "01 20 FF", 14},
        {"AMarker", "A1", 13},
        {"MarkerRangeAndTwoDigits", "A1 07 00 10 01 02", 8},
        {"OneByteShort", "A1 07 00 10 01 02 03 04 05 00 01 02 03", 1},
        {"AWholeFrame", kGoodFrame, 14},
        {"AMarkerRestartsTheCount", "A1 00 00 10 01 A2 00", 12},
        {"ANoiseFrame", "A1 00 00 10 01 02 03 04 05 00 01 0A 03 04", 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        globals = MeterGlobals{};
        feed(c.bytes);
        EXPECT_EQ(assembler.bytesToFrameEnd(), c.expected);
    }
}

// A reader that takes the line in bundles of exactly bytesToFrameEnd() bytes, the way the serial
// device wakes the monitor, sees every reading at the last byte of a bundle: no frame is ever
// complete before the bundle that ends it has all arrived, whatever noise, cut frames and stray
// markers the line carries. And it ends with the readings of a byte-by-byte reader.
TEST_F(FrameAssemblerTest, AReaderWokenAtTheFrameEndNeverHoldsAReadingBack) {
    std::mt19937 random(15);
    std::uniform_int_distribution<int> anyByte(0, 255);
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> pick(0, 7);
    std::vector<int> line;
    while (line.size() < 100000) {
        const int kind = pick(random);
        if (kind < 4) {  // a good frame, whole
            for (const std::uint8_t byte : testing::hexBytes(kGoodFrame)) {
                line.push_back(byte);
            }
            line.back() = digit(random);
        } else if (kind == 4) {  // a frame cut short
            line.push_back(160 + digit(random) % 3);
            for (int i = digit(random); i > 0; --i) {
                line.push_back(digit(random));
            }
        } else {
            line.push_back(kind == 5 ? digit(random) : anyByte(random));
        }
    }
    std::size_t at = 0;
    std::size_t bundles = 0;
    while (at < line.size()) {
        const std::size_t end =
            std::min(line.size(), at + static_cast<std::size_t>(assembler.bytesToFrameEnd()));
        ++bundles;
        for (; at < end; ++at) {
            const std::int64_t before = assembler.tally().decoded + assembler.tally().noise;
            assembler(line[at]);
            const std::int64_t after = assembler.tally().decoded + assembler.tally().noise;
            ASSERT_TRUE(after == before || at + 1 == end)
                << "a frame ended at byte " << at << " inside a bundle ending at " << end;
        }
    }
    EXPECT_LT(bundles, line.size() / 4);
    EXPECT_GT(assembler.tally().decoded, 1000);

    AssemblerRig bytewise{clock};
    for (const int byte : line) {
        bytewise.assembler(byte);
    }
    EXPECT_EQ(bytewise.assembler.tally().decoded, assembler.tally().decoded);
    EXPECT_EQ(bytewise.assembler.tally().noise, assembler.tally().noise);
    EXPECT_EQ(bytewise.voltage.text(), voltage.text());
    EXPECT_EQ(bytewise.current.text(), current.text());
    EXPECT_EQ(bytewise.buffer.text(), buffer.text());
}

}  // namespace
}  // namespace pemvora::meter
