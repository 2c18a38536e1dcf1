/*
 * Runs the sim command in-process against throwaway folders and checks its exit status, its two
 * output streams and the port link it leaves or removes. The fixture builds the folders before
 * each test and deletes them afterwards; a test may change the places or plant a link first, then
 * goes through one helper that captures the run. The last test differs: it keeps the meter running
 * on a second thread while the decode command reads from its link.
 */
#include "tools/sim_command.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "command_outcome.h"
#include "tools/decode_command.h"

namespace pemvora::tools {
namespace {

namespace fs = std::filesystem;

// A fresh folder standing for the executable's, and one for the user's port folder.
class SimCommandTest : public ::testing::Test {
protected:
    SimCommandTest() {
        // The process id and test name keep tests running at the same time out of each other's
        // folders.
        root = fs::temp_directory_path() /
               ("pemvora-sim-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        // The assignment inside the call sets the executable's folder and creates it in one go.
        // The user's folder is only named, so a run that falls back to it has to create it, parent
        // included.
        fs::create_directories(places.executableDir = root / "bin");
        places.userDir = root / "run" / "pemvora";
    }
    ~SimCommandTest() override { fs::remove_all(root); }

    Outcome sim(const std::vector<std::string>& args) const {
        return capture(
            [&](std::FILE* out, std::FILE* err) { return runSim(args, out, err, places); });
    }

    fs::path root;
    SimPlaces places;
};

TEST_F(SimCommandTest, LinksBesideTheExecutableAndRemovesTheLinkAtTheEnd) {
    const Outcome run = sim({"--port", "7", "--for", "0.05"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("meter on /dev/pts/"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find((places.executableDir / "COM7").string()), std::string::npos);
    // symlink_status looks at the link itself. A plain exists() follows it, and would also say
    // false for a leftover link whose device has gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(places.executableDir / "COM7")));
}

TEST_F(SimCommandTest, UsesTheUsersPortFolderWhenTheExecutablesIsNotWritable) {
    // This folder is never created, so linking there fails whatever rights the tests run with.
    places.executableDir = root / "not-there";
    const Outcome run = sim({"--port", "3", "--for", "0.05"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find((places.userDir / "COM3").string()), std::string::npos) << run.out;
    // Exactly 0700: the folder the run created must give group and others no access.
    EXPECT_EQ(fs::status(places.userDir).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(SimCommandTest, ReplacesALinkThatPointsNowhere) {
    fs::create_symlink(root / "gone", places.executableDir / "COM7");
    const Outcome run = sim({"--port", "7", "--for", "0.05"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(fs::symlink_status(places.executableDir / "COM7")));
}

TEST_F(SimCommandTest, RefusesALinkThatReachesALiveDevice) {
    fs::create_symlink("/dev/null", places.executableDir / "COM7");
    const Outcome run = sim({"--port", "7", "--for", "0.05"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("refused: " + (places.executableDir / "COM7").string() +
                           " already reaches /dev/null"),
              std::string::npos)
        << run.err;
    // A refusal must also leave the existing link as it was, not remove it in the end-of-run
    // cleanup.
    EXPECT_EQ(fs::read_symlink(places.executableDir / "COM7"), fs::path("/dev/null"));
}

TEST_F(SimCommandTest, UsageErrorsAreExitTwo) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {},
             {"--port", "0"},
             {"--port", "x7"},
             {"--port", "7", "--scenario", "sine"},
             {"--port", "7", "--scenario", "ramp", "--replay", "capture.bin"},
             {"--port", "7", "--for"},
             {"--port", "7", "--for", "-1"},
             {"--port", "7", "--bogus", "1"},
             {"--port", "7", "--replay", "/nonexistent/capture.bin"},
         }) {
        const Outcome run = sim(args);
        EXPECT_EQ(run.status, 2) << ::testing::PrintToString(args);
        EXPECT_NE(run.err, "") << ::testing::PrintToString(args);
    }
}

// --for takes a duration with a unit: 0.002min is 120 ms, not 2 ms (the meter ends with the
// last frame it can send in time, so a little before the end). One it cannot read is the two
// lines of a usage error, and no link is made.
TEST_F(SimCommandTest, ForTakesADurationWithAUnit) {
    const auto started = std::chrono::steady_clock::now();
    const Outcome run = sim({"--port", "7", "--for", "0.002min"});
    const auto ran = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(run.status, 0) << run.err;
    // 50 ms lies between the 2 ms of a misread unit and the 120 ms asked for, with room for ending
    // a frame early. There is no upper limit, so a slow machine cannot fail this.
    EXPECT_GE(ran, std::chrono::milliseconds(50));
    EXPECT_FALSE(fs::exists(fs::symlink_status(places.executableDir / "COM7")));

    const Outcome bad = sim({"--port", "7", "--for", "10 parsecs"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.err,
              "pemvora sim: --for needs a duration such as 10, 10s, 10min, 2h or 1h30min, not "
              "'10 parsecs'\nTry 'pemvora sim --help'.\n");
    EXPECT_EQ(bad.out, "");
}

TEST_F(SimCommandTest, AnOptionGivenTwiceIsRefusedByName) {
    struct Case {
        std::vector<std::string> args;
        const char* complaint;
    };
    // Repeating the same value, as in the last case, is refused too.
    const Case cases[] = {
        {{"--port", "7", "--port", "8"}, "--port was given twice"},
        {{"--port", "7", "--scenario", "ramp", "--scenario", "noise"},
         "--scenario was given twice"},
        {{"--replay", "a.bin", "--port", "7", "--replay", "b.bin"}, "--replay was given twice"},
        {{"--for", "1", "--port", "7", "--for", "1"}, "--for was given twice"},
    };
    for (const Case& c : cases) {
        const Outcome run = sim(c.args);
        EXPECT_EQ(run.status, 2) << ::testing::PrintToString(c.args);
        EXPECT_NE(run.err.find(c.complaint), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(fs::symlink_status(places.executableDir / "COM7")));
    }
}

// The end-to-end check of the virtual meter: `pemvora decode` on the link's device shows the
// steady readings until the meter goes away.
TEST_F(SimCommandTest, DecodeOnTheSimulatedDeviceShowsTheSteadyReadings) {
    const fs::path link = places.executableDir / "COM7";
    Outcome simRun{};
    std::thread meter([&] { simRun = sim({"--port", "7", "--for", "1"}); });
    // Waits up to 200 x 5 ms, one second, for the link. exists() follows it, so decoding starts
    // only once the device behind it is reachable.
    for (int i = 0; i < 200 && !fs::exists(link); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const std::vector<std::string> args{link.string()};
    // Blocks this thread until the meter's time is up and its device disappears, which decode
    // reports on err while still returning 0.
    const int status = runDecode(args, out, err);
    const std::string lines = readAll(out);
    const std::string errors = readAll(err);
    std::fclose(out);
    std::fclose(err);
    // simRun is written by the meter thread, so it may be read only after this join.
    meter.join();

    EXPECT_EQ(simRun.status, 0) << simRun.err;
    EXPECT_EQ(status, 0) << errors;
    EXPECT_NE(errors.find("went away"), std::string::npos) << errors;
    // About 17 frames a second for most of a second; every one of them the steady reading.
    std::size_t count = 0;
    // Each step moves to the character after a newline: a 26-character reading puts the starts at
    // 0, 27, 54, and the loop ends when that reaches the size. Empty output gives a count of 0,
    // which the lower bound below rejects.
    for (std::size_t at = 0; at < lines.size(); at = lines.find('\n', at) + 1, ++count) {
        EXPECT_EQ(lines.substr(at, lines.find('\n', at) - at), "12.345,1.234,15.234,10.004");
    }
    // The lower bound leaves room for frames sent before decode opened the device; the upper one
    // is a frame above the nominal 17.
    EXPECT_GE(count, 8U);
    EXPECT_LE(count, 18U);
}

}  // namespace
}  // namespace pemvora::tools
