/*
 * Runs the program in-process through `runPemvora` and holds its exit code, standard output and
 * standard error against expected values. Each test passes an argument list to `pemvora`, which
 * returns an `Outcome`, and compares its `status`, `out` and `err`. Help and version requests must
 * succeed and write to standard output, while a refused command line must end in exit code 2 with
 * the exact text that `usageError` builds. The messages are compared character by character, so
 * rewording one in the program means changing its row here. The tests share no state, and each
 * argument list is a separate run.
 */
#include "tools/pemvora_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_outcome.h"
#include "platform/command_line.h"

namespace pemvora::tools {
namespace {

// The whole program's answer to a command line that ends before any work begins.
Outcome pemvora(const std::vector<std::string>& args) {
    // `args` holds only what follows the program name, so an empty vector stands for `pemvora`
    // typed alone. The lambda passes the two streams on in the order `runPemvora` takes them,
    // output before error; swapping them would make the `out` and `err` checks below test the
    // wrong stream.
    return capture([&](std::FILE* out, std::FILE* err) { return runPemvora(args, out, err); });
}

// The two lines of a usage error: what is wrong, and where to read more.
std::string usageError(const std::string& command, const std::string& problem) {
    // An empty `command` means the error belongs to the program itself, and the hint then points
    // to the program's own help. With "log" and "missing value after -p" the result is "pemvora
    // log: missing value after -p", then "Try 'pemvora log --help'.", each ending in a newline.
    const std::string program = command.empty() ? "pemvora" : "pemvora " + command;
    return program + ": " + problem + "\nTry '" + program + " --help'.\n";
}

// Covers the requests that succeed: help and version, asked of each listed command and of the
// program itself. The command names are written out here, so a new command is covered only once it
// is added to the list.
TEST(PemvoraCommandLineTest, EveryCommandAnswersHelpAndVersion) {
    const std::string version = platform::versionLine("pemvora") + "\n";
    // Only the leading "1." is pinned, so minor releases pass and a new major version needs an
    // edit here. It is an ASSERT because the later version checks compare against this string and
    // would mean little if it were malformed.
    ASSERT_TRUE(version.starts_with("pemvora 1."));
    for (const char* command :
         {"decode", "log", "sim", "plot", "export", "screenshot", "click-point"}) {
        SCOPED_TRACE(command);
        for (const char* help : {"--help", "-h"}) {
            const Outcome run = pemvora({command, help});
            EXPECT_EQ(run.status, 0);
            // The space after the command name makes the match cover the whole word: a usage line
            // for a longer name that merely begins with `command` would not pass.
            EXPECT_TRUE(run.out.starts_with(std::string("usage: pemvora ") + command + " "))
                << run.out;
            EXPECT_NE(run.out.find("-h, --help"), std::string::npos);
            EXPECT_EQ(run.err, "");
        }
        // `help log` and `log --help` must print identical text, so the two routes to a command's
        // help cannot drift apart.
        EXPECT_EQ(pemvora({"help", command}).out, pemvora({command, "--help"}).out);
        for (const char* asked : {"--version", "-V"}) {
            const Outcome run = pemvora({command, asked});
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.out, version);
            EXPECT_EQ(run.err, "");
        }
    }
    for (const char* asked : {"--help", "-h", "help"}) {
        const Outcome run = pemvora({asked});
        EXPECT_EQ(run.status, 0);
        // The literal word COMMAND tells the program's own help from that of a single command,
        // which has the command's name in that place.
        EXPECT_TRUE(run.out.starts_with("usage: pemvora COMMAND")) << run.out;
    }
    for (const char* asked : {"--version", "-V"}) {
        EXPECT_EQ(pemvora({asked}).out, version);
    }
}

// Every option of every command in each of its spellings, each seen reaching its option: a
// value it refuses names the value, a second spelling of the same option is refused as
// given twice. Each answer is the two lines of a usage error, exit code 2, nothing on
// standard output.
TEST(PemvoraCommandLineTest, EveryOptionInEverySpellingAndEveryUsageError) {
    // One command line and the answer expected for it. A null `problem` marks a row that must not
    // end in a usage error; its `command` is then unused.
    struct Case {
        std::vector<std::string> args;
        const char* command;  // as named in the answer; "" for pemvora itself
        const char* problem;
    };
    // Shared by the four ways of giving port 30 to `log`. The message names `--port` even when
    // `-p` was typed, whereas "missing value after" and "was given twice" repeat the spelling that
    // was used.
    const char* const portNeeded = "--port needs a port number from 1 to 20, not '30'";
    // Rows are grouped by command. Most hold a single mistake, so the expected message does not
    // depend on which check runs first; the required `-p3` or file name is there to keep its
    // absence from being reported instead. The duration limit is tested just past its edge: 556h
    // is 556 * 3600 = 2001600 s, above 2000000, while 555h would be 1998000 s. "1h30" is refused
    // because its last number has no unit, although a lone "10" is a valid duration.
    const Case cases[] = {
        {{}, "", "missing COMMAND"},
        {{"lg"}, "", "unknown command 'lg'"},
        {{"--port", "3"}, "", "unknown option '--port'"},
        {{"help", "lg"}, "", "unknown command 'lg'"},
        {{"help", "log", "sim"}, "", "help takes one COMMAND"},

        {{"log"}, "log", "--port or --device is required"},
        {{"log", "--port", "30"}, "log", portNeeded},
        {{"log", "--port=30"}, "log", portNeeded},
        {{"log", "-p", "30"}, "log", portNeeded},
        {{"log", "-p30"}, "log", portNeeded},
        {{"log", "-p"}, "log", "missing value after -p"},
        {{"log", "--port"}, "log", "missing value after --port"},
        {{"log", "-p", "3", "--port=3"}, "log", "--port was given twice"},
        {{"log", "--device=/dev/ttyUSB0", "-d", "/dev/ttyUSB1"}, "log", "-d was given twice"},
        {{"log", "-d/dev/ttyUSB0", "--device", "/dev/ttyUSB1"}, "log", "--device was given twice"},
        {{"log", "-p3", "--record", "--record"}, "log", "--record was given twice"},
        {{"log", "-p3", "--record=yes"}, "log", "--record takes no value"},
        {{"log", "-p3", "--stopwatch", "--stopwatch"}, "log", "--stopwatch was given twice"},
        {{"log", "-p3", "--reconnect", "--reconnect"}, "log", "--reconnect was given twice"},
        {{"log", "-p3", "--log-dir="}, "log", "--log-dir needs a folder"},
        {{"log", "-p3", "--summary="}, "log", "--summary needs a file name"},
        {{"log", "-p3", "--for=-1"},
         "log",
         "--for needs a duration such as 10, 10s, 10min, 2h or 1h30min, not '-1'"},
        {{"log", "-p3", "--for", "10 parsecs"},
         "log",
         "--for needs a duration such as 10, 10s, 10min, 2h or 1h30min, not '10 parsecs'"},
        {{"log", "-p3", "--for=1h30"},
         "log",
         "--for needs a duration such as 10, 10s, 10min, 2h or 1h30min, not '1h30'"},
        {{"log", "-p3", "--for="},
         "log",
         "--for needs a duration such as 10, 10s, 10min, 2h or 1h30min, not ''"},
        {{"log", "-p3", "--for=556h"},
         "log",
         "--for needs a duration of at most 2000000 s, not '556h'"},
        {{"log", "-p3", "--mqtt=ftp://x"},
         "log",
         "unknown scheme 'ftp' in the broker URL: mqtt or mqtts"},
        {{"log", "-p3", "--mqtt-id=a/b", "--mqtt=mqtt://localhost"},
         "log",
         "the id 'a/b' must be 1 to 64 letters, digits, '-' and '_' (it names the topic "
         "pemvora/<id>)"},
        {{"log", "-p3", "--discovery-prefix=a/+", "--mqtt=mqtt://localhost"},
         "log",
         "the discovery prefix 'a/+' must be topic levels of letters, digits, '-' and '_' "
         "separated by '/'"},
        {{"log", "-p3", "--no-discovery"}, "log", "--no-discovery needs --mqtt URL"},
        {{"log", "-p3", "--mqtt-cafile=a.pem"}, "log", "--mqtt-cafile needs --mqtt URL"},
        {{"log", "-p3", "--mqtt-password-file=a"}, "log", "--mqtt-password-file needs --mqtt URL"},
        {{"log", "-p3", "--", "--record"}, "log", "unexpected argument '--record'"},
        {{"log", "-p3", "--window"}, "log", "unknown option '--window'"},
        {{"log", "-p3", "-x"}, "log", "unknown option '-x'"},

        {{"sim"}, "sim", "--port is required"},
        {{"sim", "--port=0"}, "sim", "--port needs a port number from 1 to 20, not '0'"},
        {{"sim", "-p0"}, "sim", "--port needs a port number from 1 to 20, not '0'"},
        // No command opens a port past the window's list: its link would serve nobody.
        {{"sim", "-p", "21"}, "sim", "--port needs a port number from 1 to 20, not '21'"},
        {{"sim", "--port=100000"}, "sim", "--port needs a port number from 1 to 20, not '100000'"},
        {{"sim", "-p", "7", "--scenario=calm"}, "sim", "unknown scenario 'calm'"},
        {{"sim", "-p", "7", "--replay=a", "--replay", "b"}, "sim", "--replay was given twice"},
        {{"sim", "-p", "7", "--for=soon"},
         "sim",
         "--for needs a duration such as 10, 10s, 10min, 2h or 1h30min, not 'soon'"},
        {{"sim", "-p", "7", "--for", "10 parsecs"},
         "sim",
         "--for needs a duration such as 10, 10s, 10min, 2h or 1h30min, not '10 parsecs'"},
        {{"sim", "-p", "7", "--for=-5s"},
         "sim",
         "--for needs a duration such as 10, 10s, 10min, 2h or 1h30min, not '-5s'"},
        {{"sim", "-p7", "--scenario", "ramp", "--replay", "a"},
         "sim",
         "--scenario and --replay exclude each other"},
        {{"sim", "-p7", "extra"}, "sim", "unexpected argument 'extra'"},

        {{"plot"}, "plot", "missing FILE"},
        {{"plot", "a.csv", "--output=a.png", "-o", "b.png"}, "plot", "-o was given twice"},
        {{"plot", "a.csv", "-oa.png", "--output", "b.png"}, "plot", "--output was given twice"},
        {{"plot", "a.csv", "--output="},
         "plot",
         "--output needs a picture name ending in .png, .svg or .pdf, not ''"},
        {{"plot", "a.csv", "-o", "r.jpg"},
         "plot",
         "--output needs a picture name ending in .png, .svg or .pdf, not 'r.jpg'"},
        {{"plot", "a.csv", "--size=10x10"},
         "plot",
         "--size needs WIDTHxHEIGHT in pixels, each from 320 to 16384, not '10x10'"},
        {{"plot", "a.csv", "--from=7"},
         "plot",
         "--from needs a time of day such as 14:30 or 14:30:05, not '7'"},
        {{"plot", "a.csv", "--to", "25:00"},
         "plot",
         "--to needs a time of day such as 14:30 or 14:30:05, not '25:00'"},
        {{"plot", "a.csv", "--date=2024-02-30"},
         "plot",
         "--date needs a date such as 2024-11-05, not '2024-02-30'"},

        {{"export"}, "export", "missing FILE"},
        {{"export", "--", "--from"}, "", nullptr},  // a file named --from: not a usage error
        {{"export", "a.csv", "--from=25:00"},
         "export",
         "--from needs a time of day such as 14:30 or 14:30:05, not '25:00'"},
        {{"export", "a.csv", "--to=7"},
         "export",
         "--to needs a time of day such as 14:30 or 14:30:05, not '7'"},
        {{"export", "a.csv", "--date", "x"},
         "export",
         "--date needs a date such as 2024-11-05, not 'x'"},
        {{"export", "a.csv", "-o", "b.csv"}, "export", "unknown option '-o'"},

        {{"decode", "a", "b"}, "decode", "unexpected argument 'b': decode reads one FILE"},
        {{"decode", "--raw"}, "decode", "unknown option '--raw'"},

        {{"screenshot"}, "screenshot", "missing FILE"},
        {{"screenshot", "a.png", "b.png"}, "screenshot", "only one FILE, not also 'b.png'"},
        {{"screenshot", "a.png", "--rect=1,2,3"},
         "screenshot",
         "--rect needs X,Y,W,H with W and H at least 1, not '1,2,3'"},
        {{"screenshot", "a.png", "--every=0"},
         "screenshot",
         "--every needs a duration of at least 0.01 s, not '0'"},
        {{"screenshot", "a.png", "--every", "10 parsecs"},
         "screenshot",
         "--every needs a duration such as 10, 10s, 10min, 2h or 1h30min, not '10 parsecs'"},
        {{"screenshot", "a.png", "--every=5ms"},
         "screenshot",
         "--every needs a duration such as 10, 10s, 10min, 2h or 1h30min, not '5ms'"},

        {{"click-point"}, "click-point", "name one control"},
        {{"click-point", "按钮1", "按钮4"}, "click-point", "name one control"},
        {{"click-point", "--", "--help"},
         "click-point",
         "the window shows no control named '--help'"},
    };
    for (const Case& c : cases) {
        // All rows fail at the same few lines below, so the trace with the arguments is what
        // identifies the row.
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Outcome run = pemvora(c.args);
        // This has to come before the call to `usageError`, which takes a `std::string`: building
        // one from a null pointer is undefined behaviour.
        if (c.problem == nullptr) {
            EXPECT_NE(run.status, 2);
            // The second line of every usage error contains "--help", so its absence shows that
            // the command got past argument parsing, whatever else it reports.
            EXPECT_EQ(run.err.find("--help"), std::string::npos) << run.err;
            continue;
        }
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, usageError(c.command, c.problem));
        EXPECT_EQ(run.out, "");
    }
}

// "--" lets a file whose name begins with a dash through to the command.
TEST(PemvoraCommandLineTest, ADoubleDashLetsADashedFileNameThrough) {
    // Without the "--" the same word would print the help and exit with 0. Exit code 2 also marks
    // usage errors, so it is the message that proves `--help` was taken as a file name. The test
    // relies on there being no file called `--help` in the working directory.
    const Outcome run = pemvora({"decode", "--", "--help"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "pemvora decode: cannot open --help: No such file or directory\n");
}

}  // namespace
}  // namespace pemvora::tools
