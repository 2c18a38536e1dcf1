/*
 * Plays the simulated meter's pieces back through the monitor's own decoder and compares the
 * readings with what the pieces were meant to say. A piece carries its bytes, the meant text,
 * which is empty for junk, and a pause; one helper joins the bytes and decodes them, the other
 * gathers the meant texts. Time is added up from byte counts and pauses instead of being measured.
 * Single frames are tested first, then two checks run for each scenario, then come the ones that
 * pin what a scenario sends.
 */
#include "tools/meter_scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/number_text.h"
#include "platform/testing/hex.h"
#include "tools/decode_command.h"

namespace pemvora::tools {
namespace {

// The voltage and current fields of each line the monitor's decoder gives for `pieces`.
std::vector<std::string> decodedReadings(const std::vector<MeterPiece>& pieces) {
    // The pieces are joined before decoding, so the decoder sees one stream and has to find by
    // itself where frames begin among the junk.
    std::vector<std::uint8_t> stream;
    for (const MeterPiece& piece : pieces) {
        stream.insert(stream.end(), piece.bytes.begin(), piece.bytes.end());
    }
    std::vector<std::string> readings;
    for (const std::string& line : decodeReadings(stream)) {
        // The inner search finds the first comma, the outer one the next. Without a second comma
        // the result is npos and substr keeps the whole line; with none at all, npos + 1 wraps to
        // 0 and the outcome is the same.
        const std::size_t second = line.find(',', line.find(',') + 1);
        readings.push_back(line.substr(0, second));
    }
    return readings;
}

std::vector<std::string> meantReadings(const std::vector<MeterPiece>& pieces) {
    std::vector<std::string> meant;
    for (const MeterPiece& piece : pieces) {
        if (!piece.meant.empty()) {
            meant.push_back(piece.meant);
        }
    }
    return meant;
}

TEST(MeterFrame, SteadyIsTheWorkedExampleFrame) {
    std::string meant;
    // The five bytes after the fourth spell 12345 and the last five 01234, one digit a byte. The
    // vector from meterFrame is a temporary, yet it lives to the end of the full expression, so
    // the view is valid while hexText reads it.
    EXPECT_EQ(testing::hexText(std::string_view(
                  reinterpret_cast<const char*>(meterFrame(12.345, 1.234, &meant, 3).data()), 14)),
              "A1 07 00 10 01 02 03 04 05 00 01 02 03 04");
    EXPECT_EQ(meant, "12.345,1.234");
}

// Five digits are shown in each range, so the point has to be placed after rounding: 9.99994 gives
// 9.9999, but 9.99996 would round to 10.0000, one digit too many, and becomes 10.000.
TEST(MeterFrame, PlacesThePointForEveryRange) {
    struct Case {
        double volts;
        double amps;
        const char* meant;
    } const cases[] = {
        {0.0, 0.0, "0.0000,0.0000"},       {9.99994, 9.99994, "9.9999,9.9999"},
        {9.99996, 0.5, "10.000,0.5000"},   {30.0, 3.0, "30.000,3.0000"},
        {316.23, 316.23, "316.23,316.23"}, {999.99, 99.999, "999.99,99.999"},
        {5.0, 0.0, "5.0000,0.0000"},       {0.0012, 12.5, "0.0012,12.500"},
    };
    for (const Case& c : cases) {
        std::string meant;
        const std::vector<std::uint8_t> frame = meterFrame(c.volts, c.amps, &meant);
        EXPECT_EQ(meant, c.meant);
        EXPECT_EQ(decodedReadings({MeterPiece{frame, meant, 0}}), std::vector<std::string>{meant})
            << c.meant;
    }
}

// Seventy seconds of each scenario, so that the ramp wraps and the overload cycle repeats.
class ScenarioTest : public ::testing::TestWithParam<Scenario> {};

TEST_P(ScenarioTest, EveryValidFrameDecodesToWhatItMeant) {
    const std::vector<MeterPiece> pieces = scenarioPieces(GetParam(), 70'000);
    const std::vector<std::string> meant = meantReadings(pieces);
    // Two empty lists would be equal, so without this a scenario that sent nothing would pass.
    ASSERT_FALSE(meant.empty());
    EXPECT_EQ(decodedReadings(pieces), meant);
}

TEST_P(ScenarioTest, NeverFasterThanTheLine) {
    const std::vector<MeterPiece> pieces = scenarioPieces(GetParam(), 60'000);
    // 14 bytes of 10 bits at 2400 baud: at most 17.1 frames a second.
    EXPECT_LE(meantReadings(pieces).size(), 60U * 2400 / 140 + 1);
    std::int64_t ns = 0;
    for (const MeterPiece& piece : pieces) {
        ns += lineTimeNs(static_cast<std::int64_t>(piece.bytes.size())) + piece.pauseMs * 1'000'000;
    }
    EXPECT_GE(ns, 60'000'000'000LL);
}

// The enumerator's value indexes the table, so the names must stand in the order in which Scenario
// declares its values. GoogleTest wants such names unique and made of letters, digits and
// underscores.
std::string scenarioTestName(const ::testing::TestParamInfo<Scenario>& param) {
    static const char* const kNames[] = {"Steady",   "Ramp",    "Noise",    "Silence",
                                         "Overload", "Garbled", "Discharge"};
    return kNames[static_cast<int>(param.param)];
}

INSTANTIATE_TEST_SUITE_P(All, ScenarioTest,
                         ::testing::Values(Scenario::Steady, Scenario::Ramp, Scenario::Noise,
                                           Scenario::Silence, Scenario::Overload, Scenario::Garbled,
                                           Scenario::Discharge),
                         scenarioTestName);

TEST(Scenario, EachSendsWhatItsNameSays) {
    const auto distinct = [](Scenario s, std::int64_t ms) {
        const std::vector<std::string> meant = meantReadings(scenarioPieces(s, ms));
        return std::set<std::string>(meant.begin(), meant.end());
    };
    EXPECT_EQ(distinct(Scenario::Steady, 5'000), std::set<std::string>{"12.345,1.234"});
    EXPECT_EQ(distinct(Scenario::Overload, 20'000),
              (std::set<std::string>{"316.23,316.23", "5.0000,0.0000"}));

    // The ramp crosses the 10 V preset boundary and tops out near 30 V within the minute.
    const std::vector<std::string> ramp = meantReadings(scenarioPieces(Scenario::Ramp, 60'000));
    EXPECT_EQ(ramp.front(), "0.0000,0.0000");
    // Numbers are compared because text order would put 10.000 before 9.9999. Equal neighbours
    // pass, since neither is less than the other.
    EXPECT_TRUE(std::is_sorted(ramp.begin(), ramp.end(), [](const auto& a, const auto& b) {
        return platform::textToNumber(a) < platform::textToNumber(b);
    }));
    EXPECT_GT(platform::textToNumber(ramp.back()), 29.9);

    // The discharge falls from 3.3 V to its cut-off at 2.5 V in 16 s and stays there, the
    // current steady.
    const std::vector<MeterPiece> discharge = scenarioPieces(Scenario::Discharge, 20'000);
    const std::vector<std::string> cell = meantReadings(discharge);
    EXPECT_EQ(cell.front(), "3.3000,0.500");
    EXPECT_EQ(cell.back(), "2.5000,0.500");
    EXPECT_TRUE(std::is_sorted(cell.rbegin(), cell.rend(), [](const auto& a, const auto& b) {
        return platform::textToNumber(a) < platform::textToNumber(b);
    }));
    std::int64_t at = 0;
    for (const MeterPiece& piece : discharge) {
        // `at` adds line time alone and drops the fraction of a millisecond, a frame's 58.33 ms
        // counting as 58, so it runs behind the meter and the check starts a little after the
        // cut-off rather than before it.
        if (at >= 16'000) {
            EXPECT_EQ(piece.meant, "2.5000,0.500") << "at " << at << " ms";
        }
        at += lineTimeNs(static_cast<std::int64_t>(piece.bytes.size())) / 1'000'000;
    }

    // Silence: frames for ten seconds, then a quiet line.
    const std::vector<MeterPiece> silence = scenarioPieces(Scenario::Silence, 30'000);
    std::int64_t ms = 0;
    for (const MeterPiece& piece : silence) {
        // The 100 ms on top leave room for a frame that starts just before the tenth second and
        // ends after it.
        if (ms >= 10'100) {
            EXPECT_TRUE(piece.bytes.empty()) << "at " << ms << " ms";
        }
        ms += lineTimeNs(static_cast<std::int64_t>(piece.bytes.size())) / 1'000'000 + piece.pauseMs;
    }
    // 10 * 2400 / 140 is 171.4, so 171 or 172 frames pass.
    EXPECT_NEAR(static_cast<double>(meantReadings(silence).size()), 10.0 * 2400 / 140, 1.0);

    // Noise: some of what it sends must not decode, and every kind of junk shows up.
    const std::vector<MeterPiece> noise = scenarioPieces(Scenario::Noise, 10'000);
    const auto junk = std::count_if(noise.begin(), noise.end(),
                                    [](const MeterPiece& p) { return p.meant.empty(); });
    EXPECT_GT(junk, static_cast<std::ptrdiff_t>(noise.size() / 3));
    // One junk piece has to be of full length with a value above 9 among its last ten bytes, where
    // a good frame has its digits.
    EXPECT_TRUE(std::any_of(noise.begin(), noise.end(), [](const MeterPiece& p) {
        return p.meant.empty() && p.bytes.size() == 14 &&
               std::any_of(p.bytes.begin() + 4, p.bytes.end(), [](int b) { return b > 9; });
    }));
}

// Garbled: four seconds of the steady meter, then a line as busy as before on which nothing
// decodes any more.
TEST(Scenario, GarbledKeepsTheLineBusyWithoutAValidFrame) {
    const std::vector<MeterPiece> pieces = scenarioPieces(Scenario::Garbled, 30'000);
    std::vector<MeterPiece> before;
    std::vector<MeterPiece> after;
    std::int64_t ns = 0;
    for (const MeterPiece& piece : pieces) {
        EXPECT_EQ(piece.pauseMs, 0);
        (ns < 4'000'000'000LL ? before : after).push_back(piece);
        // Added after the split, so `ns` is the moment a piece begins: a frame under way at four
        // seconds still counts as before.
        ns += lineTimeNs(static_cast<std::int64_t>(piece.bytes.size()));
    }
    const std::vector<std::string> steady = meantReadings(before);
    EXPECT_NEAR(static_cast<double>(steady.size()), 4.0 * 2400 / 140, 1.0);
    EXPECT_EQ(std::set<std::string>(steady.begin(), steady.end()),
              std::set<std::string>{"12.345,1.234"});
    EXPECT_TRUE(meantReadings(after).empty());
    // Decoded after the steady frames, the junk adds no reading, though it holds markers.
    EXPECT_EQ(decodedReadings(pieces), steady);
    // 160 to 162 is A0 to A2, which takes in the A1 that starts the worked example's frame.
    std::size_t markers = 0;
    for (const MeterPiece& piece : after) {
        markers += static_cast<std::size_t>(
            std::count_if(piece.bytes.begin(), piece.bytes.end(),
                          [](std::uint8_t b) { return b >= 160 && b <= 162; }));
    }
    EXPECT_GT(markers, 100U);
}

TEST(Scenario, NamesParse) {
    EXPECT_EQ(scenarioNamed("steady"), Scenario::Steady);
    EXPECT_EQ(scenarioNamed("overload"), Scenario::Overload);
    EXPECT_EQ(scenarioNamed("garbled"), Scenario::Garbled);
    // Case matters, and text that matches no name gives nullopt rather than a default scenario.
    EXPECT_EQ(scenarioNamed("Steady"), std::nullopt);
    EXPECT_EQ(scenarioNamed(""), std::nullopt);
}

}  // namespace
}  // namespace pemvora::tools
