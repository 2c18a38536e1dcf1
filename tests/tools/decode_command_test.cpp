/*
 * Tests decoding at two levels: decodeReadings turns bytes into text lines, and runDecode does the
 * same for a file named on the command line, with exit codes and messages. Each line holds four
 * comma-separated values; in the samples the third is the product of the first two and the fourth
 * their quotient, or -OVLD- when the second is zero. decodeHex and runWith are the tests' ways in.
 */
#include "tools/decode_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command_outcome.h"
#include "platform/testing/hex.h"

namespace pemvora::tools {
namespace {

using Lines = std::vector<std::string>;

Lines decodeHex(std::string_view hex) {
    const auto bytes = testing::hexBytes(hex);
    return decodeReadings(bytes);
}

TEST(DecodeReadings, OneLinePerFrame) {
    // 12.345 * 1.234 = 15.2337, printed as 15.234, and 12.345 / 1.234 = 10.0041, printed as
    // 10.004.
    EXPECT_EQ(decodeHex("A1 07 00 10 01 02 03 04 05 00 01 02 03 04"),
              (Lines{"12.345,1.234,15.234,10.004"}));
    // The leading FF belongs to no frame and is skipped, and the frames after it are still found.
    EXPECT_EQ(decodeHex("FF A1 07 00 10 01 02 03 04 05 00 01 02 03 04"
                        "A1 07 00 10 01 02 03 04 05 00 01 02 03 04"
                        "A2 00 00 20 09 09 09 09 09 00 00 00 00 00"),
              (Lines{"12.345,1.234,15.234,10.004", "12.345,1.234,15.234,10.004",
                     "999.99,0.00,0.0000,-OVLD-"}));
    // Noise, a cut frame and a frame with a digit above 9 print nothing.
    EXPECT_EQ(decodeHex("00 13 A1 07 00 10 01 02 A1 07 00 10 0A 02 03 04 05 00 01 02 03 04"),
              Lines{});
}

// Runs the command on a file and gives back its exit code, output and errors.
Outcome runWith(const std::vector<std::string>& args) {
    return capture([&](std::FILE* out, std::FILE* err) { return runDecode(args, out, err); });
}

TEST(RunDecode, ReadsAFile) {
    const auto path = std::filesystem::temp_directory_path() / "pemvora decode test.bin";
    {
        // The block closes the stream, which flushes the bytes to the file before the command
        // opens it.
        std::ofstream file(path, std::ios::binary);
        const auto bytes = testing::hexBytes("A0 00 00 00 01 00 00 00 00 05 00 00 00 00");
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    const Outcome run = runWith({path.string()});
    // Can go before the checks, because the run has ended and its output is held in strings.
    std::filesystem::remove(path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "1.0000,5.0000,5.0000,0.2000\n");
    EXPECT_EQ(run.err, "");
}

TEST(RunDecode, MissingOrUnreadableFileIsExitTwoWithTheReason) {
    const Outcome missing = runWith({"/nonexistent/capture.bin"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err,
              "pemvora decode: cannot open /nonexistent/capture.bin: No such file or directory\n");

    const Outcome directory = runWith({std::filesystem::temp_directory_path().string()});
    EXPECT_EQ(directory.status, 2);
    EXPECT_NE(directory.err.find("Is a directory"), std::string::npos) << directory.err;
}

TEST(RunDecode, HelpAndUsage) {
    const Outcome help = runWith({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: pemvora decode [--] [FILE]"), std::string::npos);
    EXPECT_EQ(runWith({"a", "b"}).status, 2);
}

}  // namespace
}  // namespace pemvora::tools
