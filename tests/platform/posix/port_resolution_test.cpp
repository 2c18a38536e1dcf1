/*
 * Checks how a COM number becomes a device path, and which folders count as installed or as the
 * user's own. The fixture builds an executable's and a user's folder under one temporary root and
 * describes them in a PortSearch; tests add links there and ask resolvePort again. The expected
 * order is the executable's link, then the link in a private user folder, then a count through the
 * ordered present ports, with an empty string when nothing is left.
 */
#include "platform/port_resolution.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pemvora::platform {
namespace {

namespace fs = std::filesystem;
using Ports = std::vector<std::string>;

// Compared as text, ttyUSB10 would come before ttyUSB2; the expected lists want the trailing
// number compared as a number, within each kind of port.
TEST(OrderPresentPorts, UsbAdaptersFirstInNumberOrderThenTheOthers) {
    struct Case {
        const char* name;
        Ports listed;
        Ports ordered;
    } const cases[] = {
        {"usb before built-in",
         {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyS1"},
         {"/dev/ttyUSB0", "/dev/ttyS0", "/dev/ttyS1"}},
        {"numbers compare as numbers",
         {"/dev/ttyUSB10", "/dev/ttyUSB2", "/dev/ttyS10", "/dev/ttyS2"},
         {"/dev/ttyUSB2", "/dev/ttyUSB10", "/dev/ttyS2", "/dev/ttyS10"}},
        {"ttyUSB, then ttyACM, then the rest",
         {"/dev/ttyAMA0", "/dev/ttyACM1", "/dev/ttyUSB1", "/dev/ttyACM0", "/dev/rfcomm0"},
         {"/dev/ttyUSB1", "/dev/ttyACM0", "/dev/ttyACM1", "/dev/rfcomm0", "/dev/ttyAMA0"}},
        {"a port listed twice counts once", {"/dev/ttyS0", "/dev/ttyS0"}, {"/dev/ttyS0"}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(orderPresentPorts(c.listed), c.ordered) << c.name;
    }
}

// Two folders as the executable's and the user's, in a fresh temporary directory.
class ResolvePortTest : public ::testing::Test {
protected:
    ResolvePortTest() {
        // The process id and test name keep tests that run at the same time out of each other's
        // folders.
        root = fs::temp_directory_path() /
               ("pemvora-resolve-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        // The assignment inside the call stores the path in the search and creates the folder in
        // one step.
        fs::create_directories(search.executableDir = root / "bin");
        fs::create_directories(search.userDir = root / "run");
        // Mode 0700 whatever the umask, because links in a user folder that others may write are
        // ignored.
        fs::permissions(search.userDir, fs::perms::owner_all);
        // Listed out of order on purpose: ordered, they make COM1 ttyUSB0, COM2 ttyS0 and COM3
        // ttyS1. They are names only, so the machine need not have these devices.
        search.presentPorts = {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyS1"};
    }
    // remove_all deletes the links themselves and does not follow them to the devices.
    ~ResolvePortTest() override { fs::remove_all(root); }

    fs::path root;
    PortSearch search;
};

TEST_F(ResolvePortTest, WithoutLinksPortNCountsThroughThePresentPorts) {
    EXPECT_EQ(resolvePort(1, search), "/dev/ttyUSB0");
    EXPECT_EQ(resolvePort(2, search), "/dev/ttyS0");
    EXPECT_EQ(resolvePort(3, search), "/dev/ttyS1");
}

TEST_F(ResolvePortTest, ANumberBeyondThePresentPortsReachesNothing) {
    EXPECT_EQ(resolvePort(4, search), "");
    EXPECT_EQ(resolvePort(20, PortSearch{}), "");
    const std::string reason = noSuchPortReason(4, search);
    // rfind from position 0 can match only at the start, so 0 means the reason begins with this
    // text.
    EXPECT_EQ(reason.rfind("no such device: COM4", 0), 0U) << reason;
    EXPECT_NE(reason.find((root / "bin").string()), std::string::npos) << reason;
    EXPECT_NE(reason.find("3 serial ports are present"), std::string::npos) << reason;
}

TEST_F(ResolvePortTest, TheExecutablesLinkWinsThenTheUsersLink) {
    fs::create_symlink("/dev/ttyS1", search.userDir / "COM1");
    // The answer is the link's own path, not the /dev/ttyS1 it points to.
    EXPECT_EQ(resolvePort(1, search), (search.userDir / "COM1").string());
    fs::create_symlink("/dev/ttyS0", search.executableDir / "COM1");
    EXPECT_EQ(resolvePort(1, search), (search.executableDir / "COM1").string());
    // Other numbers still count through the present ports.
    EXPECT_EQ(resolvePort(2, search), "/dev/ttyS0");
}

TEST_F(ResolvePortTest, ALinkThatPointsNowhereStillWins) {
    // An unplugged adapter's link must not silently open some other port instead.
    fs::create_symlink(root / "gone", search.executableDir / "COM1");
    // An existence check that follows the link would miss it and fall through to /dev/ttyUSB0.
    EXPECT_EQ(resolvePort(1, search), (search.executableDir / "COM1").string());
}

TEST_F(ResolvePortTest, AUserFolderOthersCanWriteIsIgnored) {
    fs::create_symlink("/dev/ttyS1", search.userDir / "COM1");
    ::chmod(search.userDir.c_str(), 0777);
    EXPECT_FALSE(isPrivateUserDirectory(search.userDir));
    // With the link ignored, number 1 is counted through the present ports again.
    EXPECT_EQ(resolvePort(1, search), "/dev/ttyUSB0");
}

TEST(IsInstalledLocation, UsrAndOptAreTheSystemsByWholeNames) {
    struct Case {
        const char* dir;
        bool installed;
    } const cases[] = {
        {"/usr/bin", true},           {"/usr/local/bin", true},       {"/opt/pemvora/bin", true},
        {"/usr/local/bin/", true},    {"/usr2/bin", false},           {"/optical/bin", false},
        {"/home/ana/pemvora", false}, {"/srv/tools/binaries", false}, {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isInstalledLocation(c.dir, "../share/pemvora/installed"), c.installed) << c.dir;
        // The system's folders need no mark, so an empty one must give the same answers.
        EXPECT_EQ(isInstalledLocation(c.dir, ""), c.installed) << c.dir;
    }
}

// Anywhere else a folder is an installed one by the mark its installation laid beside it, as
// `cmake --install --prefix ~/.local` does, whatever prefix the build was configured with: the
// prefix's bin, and no copy of the program taken elsewhere.
TEST_F(ResolvePortTest, AFolderIsAnInstalledOneByTheMarkItsInstallationLaidBesideIt) {
    // Taken relative to the folder asked about: prefix/bin leads to
    // prefix/share/pemvora/installed.
    const fs::path mark = "../share/pemvora/installed";
    const fs::path bin = root / "prefix" / "bin";
    fs::create_directories(bin);
    EXPECT_FALSE(isInstalledLocation(bin, mark)) << "no mark yet";
    fs::create_directories(root / "prefix" / "share" / "pemvora");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // next check.
    std::ofstream(root / "prefix" / "share" / "pemvora" / "installed") << "installed\n";
    EXPECT_TRUE(isInstalledLocation(bin, mark));
    EXPECT_TRUE(isInstalledLocation(root / "prefix" / "bin/", mark));
    // From the prefix itself the mark would be root/share/pemvora/installed, which does not exist.
    EXPECT_FALSE(isInstalledLocation(root / "prefix", mark)) << "the prefix itself";
    EXPECT_FALSE(isInstalledLocation(search.executableDir, mark)) << "a copy of its own";
    EXPECT_FALSE(isInstalledLocation(bin, "")) << "no mark to look for";
    // A folder of that name is no mark.
    fs::remove(root / "prefix" / "share" / "pemvora" / "installed");
    fs::create_directory(root / "prefix" / "share" / "pemvora" / "installed");
    EXPECT_FALSE(isInstalledLocation(bin, mark));
}

TEST(UserPortDirectory, FollowsTheRuntimeDirectoryOrFallsBackToAPrivateTmpFolder) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied because setenv may invalidate the pointer getenv returned; afterwards that pointer
    // serves only to tell unset from set.
    const std::string previous = saved != nullptr ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    EXPECT_EQ(userPortDirectory(), fs::path("/run/user/1000/pemvora"));
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(userPortDirectory(), fs::path("/tmp/pemvora-" + std::to_string(::getuid())));
    // If the variable was unset before, the unsetenv above has already restored that state.
    if (saved != nullptr) {
        ::setenv("XDG_RUNTIME_DIR", previous.c_str(), 1);
    }
}

}  // namespace
}  // namespace pemvora::platform
