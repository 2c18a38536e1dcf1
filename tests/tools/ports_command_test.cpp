/*
 * Runs the ports command against a small machine built in a temporary folder, where
 * pseudo-terminals stand for serial ports and plain files and links stand for what the system
 * tells about them. The fixture lays out that tree, hands its paths to the command through a
 * callback, and captures what the command prints. Tests that need a port in use write a lock file
 * naming a live child process. The expected text is put together at run time from the real device
 * paths and pids, because these differ from run to run.
 */
#include "tools/ports_command.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command_outcome.h"
#include "platform/terminal_line.h"
#include "platform/testing/as_nobody.h"

// POSIX leaves the declaration of environ to the program. Sleeper passes it to posix_spawn so that
// the child gets this process's environment.
extern char** environ;

namespace pemvora::tools {
namespace {

namespace fs = std::filesystem;
using platform::PseudoTerminal;

// A machine of the test's own making: three pseudo-terminals, one reached by a COM3 link
// beside the executable, two present as the system's serial ports; a by-id name and a USB
// device in the kernel's tree for the first present one; a lock folder.
class PortsCommandTest : public ::testing::Test {
protected:
    PortsCommandTest() {
        // An empty text means the terminal opened. This must be EXPECT, since GoogleTest's ASSERT
        // macros cannot be used in a constructor, so the setup goes on even after a failed open.
        for (PseudoTerminal* line : {&linked, &first, &second}) {
            EXPECT_EQ(line->open(), "");
        }
        for (const char* folder :
             {"bin", "by-id", "locks", "sys/devices/usb1/1-1/1-1:1.0/tty", "sys/class/tty"}) {
            fs::create_directories(root / folder);
        }
        // This link is the only way to `linked`, which places() leaves out of the present ports.
        fs::create_symlink(linked.slavePath(), root / "bin" / "COM3");
        fs::create_symlink(first.slavePath(), root / "by-id" / "usb-Pemvora_Meter_PM1-if00-port0");
        const fs::path usb = root / "sys/devices/usb1/1-1";
        // Only the first element has to name std::pair: the list's type is deduced from it, and
        // the other braces convert to that type.
        for (const auto& [name, value] : {std::pair{"idVendor", "0403"},
                                          {"idProduct", "6001"},
                                          {"manufacturer", "FTDI"},
                                          {"product", "FT232R USB UART"},
                                          {"serial", "PM1"}}) {
            // Each value ends in a line feed, as sysfs attributes do. The expected table and JSON
            // hold the values without it.
            std::ofstream(usb / name) << value << "\n";
        }
        fs::create_directories(root / "sys/class/tty" / name(first));
        // The link leads to the interface folder 1-1:1.0, while idVendor and the other attributes
        // lie one level up in 1-1, so the command has to climb to find them. Only `first` gets
        // such a link; the other two have no USB facts.
        fs::create_directory_symlink(usb / "1-1:1.0",
                                     root / "sys/class/tty" / name(first) / "device");
    }
    // remove_all deletes the symbolic links themselves and does not follow them, so the devices
    // they lead to are untouched.
    ~PortsCommandTest() override { fs::remove_all(root); }

    // The last part of the path, so /dev/pts/7 gives "7". It names the sysfs folder and the lock
    // file, and the tests turn it into a number to work out the expected order.
    static std::string name(const PseudoTerminal& line) {
        return fs::path(line.slavePath()).filename().string();
    }

    [[nodiscard]] PortsPlaces places() const {
        PortsPlaces places;
        places.search.executableDir = root / "bin";
        // Listed in the reverse of the order they were opened, so a command that merely kept this
        // order would fail whenever `first` has the lower number.
        places.search.presentPorts = {second.slavePath(), first.slavePath()};
        places.facts.stableNamesDir = root / "by-id";
        places.facts.ttyClassDir = root / "sys/class/tty";
        places.facts.lockFolders = {(root / "locks").string()};
        // The same place that lock() writes into its files, so those locks count as made on this
        // machine in this boot.
        places.here = platform::thisLockPlace();
        return places;
    }

    [[nodiscard]] Outcome ports(const std::vector<std::string>& args) const {
        PortsPlaces here = places();
        return capture([&](std::FILE* out, std::FILE* err) {
            return runPorts(args, out, err, [&] { return here; });
        });
    }

    // A lock file as QSerialPort writes it, naming `pid` as the holder of `line`.
    void lock(const PseudoTerminal& line, pid_t pid, const std::string& program) const {
        const platform::LockPlace here = platform::thisLockPlace();
        // The file name is the device path below /dev with the slash turned into an underscore:
        // pts/7 gives LCK..pts_7.
        std::ofstream(root / "locks" / ("LCK..pts_" + name(line))) << pid << "\n"
                                                                   << program << "\n"
                                                                   << here.host << "\n"
                                                                   << here.machineId << "\n"
                                                                   << here.bootId << "\n";
    }

    // The pid keeps test processes that run at the same time apart. Tests within one process share
    // the name, so each must remove the folder when it ends.
    const fs::path root =
        fs::temp_directory_path() / ("pemvora-ports-" + std::to_string(::getpid()));
    PseudoTerminal linked;
    PseudoTerminal first;
    PseudoTerminal second;
};

// A child that runs until it is ended: a real holder for a lock file.
class Sleeper {
public:
    Sleeper() {
        std::string program = "/bin/sleep";
        std::string seconds = "600";
        char* argv[] = {program.data(), seconds.data(), nullptr};
        // posix_spawn does not search PATH, hence the full path of the program.
        EXPECT_EQ(::posix_spawn(&pid_, argv[0], nullptr, nullptr, argv, environ), 0);
    }
    ~Sleeper() { end(); }
    Sleeper(const Sleeper&) = delete;
    Sleeper& operator=(const Sleeper&) = delete;
    // The wait matters as much as the signal: until it is reaped, a killed child stays a zombie
    // whose pid still exists, and a lock naming it could still seem held.
    void end() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    [[nodiscard]] pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

TEST_F(PortsCommandTest, NumbersThePortsAsTheMonitorDoesAndTellsWhatStandsBehindThem) {
    Sleeper holder;
    lock(second, holder.pid(), "sleep");
    const Outcome run = ports({});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Port 1 and 2 count the present ports in the monitor's order (by number: pts/N), port 3
    // is the link.
    const bool firstIsLower = std::stoi(name(first)) < std::stoi(name(second));
    const PseudoTerminal& one = firstIsLower ? first : second;
    const PseudoTerminal& two = firstIsLower ? second : first;
    // Finds a row by the line feed before it, so "1 " matches only at the start of a line. With
    // line feeds at 40 and 95 it returns the 54 characters from 41 on. A missing row gives an
    // empty text, which fails the checks below.
    const auto rowOf = [&](const std::string& start) {
        const std::size_t at = run.out.find("\n" + start);
        return at == std::string::npos
                   ? std::string()
                   : run.out.substr(at + 1, run.out.find('\n', at + 1) - at - 1);
    };
    EXPECT_TRUE(run.out.starts_with("PORT  DEVICE")) << run.out;
    const std::string row1 = rowOf("1 ");
    const std::string row2 = rowOf("2 ");
    const std::string row3 = rowOf("3 ");
    EXPECT_NE(row1.find(one.slavePath()), std::string::npos) << run.out;
    EXPECT_NE(row2.find(two.slavePath()), std::string::npos) << run.out;
    EXPECT_NE(row3.find(linked.slavePath()), std::string::npos) << run.out;
    EXPECT_NE(row3.find("link " + (root / "bin" / "COM3").string()), std::string::npos) << run.out;
    // `one` refers to a member of the fixture, so comparing addresses tells which row belongs to
    // `first`.
    const std::string firstRow = &one == &first ? row1 : row2;
    const std::string secondRow = &one == &first ? row2 : row1;
    EXPECT_NE(firstRow.find("usb-Pemvora_Meter_PM1-if00-port0, USB 0403:6001 FTDI FT232R USB UART "
                            "serial PM1"),
              std::string::npos)
        << run.out;
    EXPECT_NE(secondRow.find("sleep (pid " + std::to_string(holder.pid()) + ")"), std::string::npos)
        << run.out;
    // Root may open every device, but not one that another program holds: that one is
    // refused as an open of it would be.
    for (const std::string& row : {firstRow, row3}) {
        // The spaces on both sides tie the match to a table cell instead of part of some longer
        // text.
        EXPECT_NE(row.find("  yes  "), std::string::npos) << row;
    }
    EXPECT_NE(secondRow.find("  no  "), std::string::npos) << secondRow;
    // Besides its row, the held port gets a complete line of its own, as the line feeds at both
    // ends require.
    EXPECT_NE(run.out.find("\nin use by another program: " + second.slavePath() + " (sleep, pid " +
                           std::to_string(holder.pid()) + ")\n"),
              std::string::npos)
        << run.out;
}

TEST_F(PortsCommandTest, JsonForScripts) {
    Sleeper holder;
    lock(first, holder.pid(), "sleep");
    // create_symlink does not check its target, so this makes a link that leads nowhere.
    fs::create_symlink("/nonexistent/ttyUSB9", root / "bin" / "COM9");
    const Outcome run = ports({"--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const platform::LockPlace here = platform::thisLockPlace();
    // Compared as text, so the order of the keys and the lack of spaces are part of what is
    // expected.
    const std::string firstJson =
        "{\"port\":" + std::string(std::stoi(name(first)) < std::stoi(name(second)) ? "1" : "2") +
        ",\"path\":\"" + first.slavePath() + "\",\"link\":false,\"device\":\"" + first.slavePath() +
        "\",\"by_id\":\"usb-Pemvora_Meter_PM1-if00-port0\",\"usb\":{\"vendor_id\":\"0403\","
        "\"product_id\":\"6001\",\"manufacturer\":\"FTDI\",\"product\":\"FT232R USB UART\","
        "\"serial\":\"PM1\"},\"in_use\":{\"pid\":" +
        std::to_string(holder.pid()) + ",\"program\":\"sleep\",\"host\":\"" + here.host +
        "\",\"lock_file\":\"" + (root / "locks" / ("LCK..pts_" + name(first))).string() +
        "\"},\"may_open\":false,\"problem\":\"in use by another program: " + first.slavePath() +
        " (sleep, pid " + std::to_string(holder.pid()) + ")\"}";
    EXPECT_NE(run.out.find(firstJson), std::string::npos) << run.out;
    // This is the fourth port listed, yet its number is 9: a link takes its number from its name,
    // not from a running count. What cannot be known is null, not left out.
    const std::string gone = "{\"port\":9,\"path\":\"" + (root / "bin" / "COM9").string() +
                             "\",\"link\":true,\"device\":null,\"by_id\":null,\"usb\":null,"
                             "\"in_use\":null,\"may_open\":false,\"problem\":\"" +
                             (root / "bin" / "COM9").string() + ": leads to no device\"}";
    EXPECT_NE(run.out.find(gone), std::string::npos) << run.out;
    EXPECT_TRUE(run.out.starts_with("{\"ports\":[{\"port\":1,")) << run.out;
    EXPECT_TRUE(run.out.ends_with("}]}\n")) << run.out;
}

// A lock whose holder has ended keeps nobody out: the port is free, the file named.
TEST_F(PortsCommandTest, ALockOfAnEndedHolderIsNoUse) {
    Sleeper holder;
    lock(linked, holder.pid(), "sleep");
    // The lock is written while the child runs and outlives it, which is the state under test.
    holder.end();
    const Outcome run = ports({});
    // Runs from row 3 to the end of the output, so the lines below the table are searched too. If
    // there is no such row, npos + 1 wraps to 0 and the whole output is searched.
    const std::string row3 = run.out.substr(run.out.find("\n3 ") + 1);
    EXPECT_EQ(row3.find("sleep (pid"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(linked.slavePath() + ": the lock file " +
                           (root / "locks" / ("LCK..pts_" + name(linked))).string() + " of pid " +
                           std::to_string(holder.pid()) + ", which has ended, is left behind"),
              std::string::npos)
        << run.out;
}

// A port of the dialout group, to a user outside it: may not open, and how to join.
TEST_F(PortsCommandTest, SaysHowToJoinTheGroupOfAPortTheUserMayNotOpen) {
    const group* dialout = ::getgrnam("dialout");
    if (dialout == nullptr) {
        GTEST_SKIP() << "this system has no dialout group";
    }
    // Giving the device to root and the group dialout takes root's rights. With mode 0660, a user
    // who is neither the owner nor in the group can neither read nor write it.
    ASSERT_EQ(::chown(first.slavePath().c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(::chmod(first.slavePath().c_str(), 0660), 0);
    // Built before the change of user, so the other user's run only takes a copy.
    PortsPlaces here = places();
    const std::string answer = testing::runAsNobody([&] {
        return capture([&](std::FILE* out, std::FILE* err) {
                   return runPorts({}, out, err, [&] { return here; });
               })
            .out;
    });
    EXPECT_NE(answer.find("\npermission denied: " + first.slavePath() +
                          " (add yourself to the group dialout that owns the device, e.g. 'sudo "
                          "usermod -aG dialout $USER', then log out and in again)\n"),
              std::string::npos)
        << answer;
}

TEST_F(PortsCommandTest, SaysSoWhenThereIsNoPort) {
    const Outcome run = capture([](std::FILE* out, std::FILE* err) {
        return runPorts({}, out, err, [] { return PortsPlaces{}; });
    });
    // Finding no port is a valid answer, not a failure.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "no serial ports: no COM<N> link and no serial port present\n");
    const Outcome json = capture([](std::FILE* out, std::FILE* err) {
        return runPorts(std::vector<std::string>{"--json"}, out, err, [] { return PortsPlaces{}; });
    });
    // Scripts still get an object with an empty list, never the sentence meant for people.
    EXPECT_EQ(json.out, "{\"ports\":[]}\n");
}

}  // namespace
}  // namespace pemvora::tools
