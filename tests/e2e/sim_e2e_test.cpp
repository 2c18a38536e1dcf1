// `pemvora sim`, built, as the monitor's programs find it.
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>

#include "platform/terminal_line.h"
#include "scene.h"

namespace pemvora::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A killed meter leaves its COM<n> link behind. That link must lead nowhere, even once another
// program has opened pseudo-terminals and may hold the number the meter's had: otherwise the
// monitor would open, set raw and read somebody else's terminal.
TEST(E2eSimTest, AKilledMetersLinkReachesNoOtherTerminal) {
    const Scene scene;
    auto sim = scene.startSim(3);
    const fs::path link = scene.dir() / "COM3";
    const fs::path device = fs::canonical(link);
    sim->signal(SIGKILL);
    ASSERT_TRUE(sim->wait(2s).has_value());

    std::array<platform::PseudoTerminal, 4> others;
    bool numberTaken = false;
    for (platform::PseudoTerminal& other : others) {
        ASSERT_EQ(other.open(), "");
        numberTaken = numberTaken || other.slavePath() == device.string();
    }
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_FALSE(fs::exists(link)) << "the stale link reaches " << fs::canonical(link)
                                   << (numberTaken ? ", which another program holds now" : "");

    const Finished log = runToEnd(scene.start({"log", "--port", "3", "--for", "1"}), 10s);
    EXPECT_EQ(log.status, 1) << log.err;
    EXPECT_NE(log.err.find("port 3 failed: no such device"), std::string::npos) << log.err;

    // A new meter takes the name over.
    auto again = scene.startSim(3);
    EXPECT_TRUE(again->running()) << again->errors();
    EXPECT_TRUE(fs::exists(link));
}

}  // namespace
}  // namespace pemvora::e2e
