// The settings file read into the window's run, as both windows read it: the lines each file
// makes the program say, with their file and line, and the plan it yields.
#include "app/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/temp_directory.h"

namespace pemvora::app {
namespace {

// One row is a file's text and what must come of it. The two publishing flags are separate because
// both can be false: without an [mqtt] section, or in a build that does not publish, there is
// neither publishing nor a problem with it.
struct FileCase {
    const char* name;
    const char* text;
    bool publishes;  // false: a build without a broker client, as on Windows
    // Compared whole and in order, so an extra line fails the row just as a missing one does.
    std::vector<std::string> says;
    // The plan: reconnect, the clock's conditions ("" for none), publishing.
    bool reconnects;
    // The condition's text as the file gives it. One that cannot be parsed leaves this empty too,
    // as V<<3 does for the stop.
    const char* startWhen;
    const char* stopWhen;
    bool publishing;
    // True where the section was read and its values were refused, as with the scheme ftp.
    bool publishingProblem;
};

// The rows show how far one mistake reaches. A bad reconnect or clock condition costs that setting
// alone, and an unknown section is said once, at its header, with no line for its keys. A file
// that does not parse is dropped whole: reconnect=true stands above the faulty line, and the plan
// still has no reconnect. A build that does not publish says so at the [mqtt] header and does not
// complain of the URL, though an unknown key in the section is still named.
const FileCase kFiles[] = {
    {"empty", "", true, {}, false, "", "", false, false},
    {"reconnect", "[port]\r\nreconnect=true\r\n", true, {}, true, "", "", false, false},
    {"unknown keys and a bad value, in the order of their lines",
     "; mine\n[port]\nreconect=true\nreconnect=maybe\n\n[serial]\nbaud=9600\ncolour=red\n",
     true,
     {"p.conf:3: unknown key 'reconect' in [port]",
      "p.conf:4: [port] reconnect must be true or false, not 'maybe'; a lost port stays closed",
      "p.conf:6: unknown section [serial]"},
     false,
     "",
     "",
     false,
     false},
    // Lines counted as the file's editor counts them, whatever ends them.
    {"CR LF line ends",
     "[port]\r\nreconect=1\r\n\r\nreconnect=true\r\nx=1\r\n",
     true,
     {"p.conf:2: unknown key 'reconect' in [port]", "p.conf:5: unknown key 'x' in [port]"},
     true,
     "",
     "",
     false,
     false},
    {"CR line ends",
     "[port]\rreconect=1\r\rreconnect=true\rx=1\r",
     true,
     {"p.conf:2: unknown key 'reconect' in [port]", "p.conf:5: unknown key 'x' in [port]"},
     true,
     "",
     "",
     false,
     false},
    {"a key outside any section",
     "top=1\n[port]\nreconnect=on\n",
     true,
     {"p.conf:1: unknown key 'top' outside any section"},
     true,
     "",
     "",
     false,
     false},
    // QSettings takes no '#' for a comment: a '#' line is a key, or no line at all.
    {"a '#' line with '=' is a key",
     "[port]\n# reconnect=true\n",
     true,
     {"p.conf:2: unknown key '# reconnect' in [port]"},
     false,
     "",
     "",
     false,
     false},
    {"a '#' line without '=' does not parse",
     "[port]\nreconnect=true\n# the bench\n",
     true,
     {"p.conf:3: does not parse as an INI file (no key=value); starting without it"},
     false,
     "",
     "",
     false,
     false},
    {"a section it does not close",
     "[port]\nreconnect=true\n[mqtt\nurl=mqtt://127.0.0.1\n",
     true,
     {"p.conf:3: does not parse as an INI file (a section it does not close); starting without "
      "it"},
     false,
     "",
     "",
     false,
     false},
    {"the clock's conditions, one bad",
     "[test]\nstart-when=A>0.05\nstop-when=V<<3\n",
     true,
     {"p.conf:3: [test] stop-when 'V<<3': column 3: expected a number, found '<'; the clock goes "
      "without it"},
     false,
     "A>0.05",
     "",
     false,
     false},
    {"a bad [mqtt] leaves [port] standing",
     "[mqtt]\nurl=ftp://127.0.0.1\n[port]\nreconnect=yes\n",
     true,
     {"p.conf:2: [mqtt] unknown scheme 'ftp' in the broker URL: mqtt or mqtts; publishing "
      "nothing"},
     true,
     "",
     "",
     false,
     true},
    {"publishing",
     "[mqtt]\nurl=mqtt://127.0.0.1\nid=bench-2\n[test]\nstop-when=V<3.0 for 10s\n",
     true,
     {},
     false,
     "",
     "V<3.0 for 10s",
     true,
     false},
    {"a build that does not publish",
     "[mqtt]\nurl=mqtt://127.0.0.1\n[port]\nreconnect=1\n",
     false,
     {"p.conf:1: the [mqtt] section is left out: this Windows build does not publish to a broker "
      "yet"},
     true,
     "",
     "",
     false,
     false},
    {"a bad [mqtt] in a build that does not publish",
     "[port]\n[mqtt]\nurl=ftp://x\nurll=1\n",
     false,
     {"p.conf:2: the [mqtt] section is left out: this Windows build does not publish to a broker "
      "yet",
      "p.conf:4: unknown key 'urll' in [mqtt]"},
     false,
     "",
     "",
     false,
     false},
};

// Works on text alone: p.conf is just the name put before the line numbers, and no such file has
// to exist.
TEST(SettingsFile, EachFileSaysItsLinesAndYieldsItsPlan) {
    for (const FileCase& c : kFiles) {
        // Names the row in a failure message, since all rows share the checks below.
        SCOPED_TRACE(c.name);
        const SettingsReading reading =
            readSettingsText(c.text, "p.conf", {nullptr, "bench", c.publishes});
        EXPECT_EQ(reading.lines, c.says);
        const RunPlan& plan = reading.plan;
        EXPECT_EQ(plan.reconnect, c.reconnects);
        // An absent condition is compared as an empty text, so a row can say "none" without an
        // optional of its own.
        EXPECT_EQ(plan.startWhen ? plan.startWhen->text : "", c.startWhen);
        EXPECT_EQ(plan.stopWhen ? plan.stopWhen->text : "", c.stopWhen);
        EXPECT_EQ(plan.publishing.has_value(), c.publishing);
        EXPECT_EQ(!plan.publishingProblem.empty(), c.publishingProblem);
    }
}

// What stands in the way of publishing besides the section's values is said at the line of the
// key that names it.
// The [alarm] section: one key a rule, the key its name; a rule it cannot use is said at its
// line and left out, the others still apply.
TEST(SettingsFile, TheAlarmSectionGivesOneRuleAKey) {
    const SettingsReading reading = readSettingsText(
        "[alarm]\n"
        "overcharge=V>14.6 for 2s clear V<14.4\n"
        "cutoff=V<11.8 for 30s clear\n"
        "meter-gone=silent for 10s\n"
        "over charge=V>1\n"
        "fuse=x=A>5\n"
        "load=W>60\n"
        "[test]\n"
        "stop-when=V<3\n",
        "p.conf", {nullptr, "bench", true});
    EXPECT_EQ(reading.lines,
              (std::vector<std::string>{
                  "p.conf:3: [alarm] cutoff 'V<11.8 for 30s clear': column 21: expected V, A "
                  "or W, found the end; the alarm is left out",
                  "p.conf:5: [alarm] 'over charge' cannot name an alarm (1 to 64 letters, "
                  "digits, '-', '_' and '.'); the alarm is left out",
                  "p.conf:6: [alarm] fuse 'x=A>5': the key names the alarm: give the rule alone "
                  "after '='; the alarm is left out"}));
    // Name and text are joined to check both at once, and the order with them: the usable rules
    // stay in the order of the file.
    std::vector<std::string> names;
    for (const history::AlarmRule& rule : reading.plan.alarms) {
        names.push_back(rule.name + "=" + rule.text);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"overcharge=V>14.6 for 2s clear V<14.4",
                                               "meter-gone=silent for 10s", "load=W>60"}));
    // The indexes below need all three rules to be there.
    ASSERT_EQ(reading.plan.alarms.size(), 3U);
    // Set because this rule states its own condition for clearing, V<14.4, apart from the one that
    // raises it.
    EXPECT_TRUE(reading.plan.alarms[0].clearGiven);
    // "silent for 10s" compares no quantity with a limit, so this flag is what marks the rule.
    EXPECT_TRUE(reading.plan.alarms[1].silent);
    // The [test] section stands after the refused rules and is still read.
    EXPECT_TRUE(reading.plan.stopWhen);
}

TEST(SettingsFile, APasswordFileThatCannotBeReadIsSaidAtItsLine) {
    const SettingsReading reading =
        readSettingsText("[mqtt]\nurl=mqtt://ann@127.0.0.1\npassword-file=no-such-file\n", "p.conf",
                         {nullptr, "bench", true});
    ASSERT_EQ(reading.lines.size(), 1U);
    // The start and the end of the line are checked apart, which leaves the reason between them
    // open.
    EXPECT_TRUE(
        reading.lines[0].starts_with("p.conf:3: the password file no-such-file cannot be "
                                     "used"))
        << reading.lines[0];
    EXPECT_TRUE(reading.lines[0].ends_with("; publishing nothing")) << reading.lines[0];
    EXPECT_FALSE(reading.plan.publishing);
}

// A file of a great many problems says the first few, in the order of their lines, and counts
// the rest in one line, however many there are.
TEST(SettingsFile, AFileOfManyProblemsSaysTheFirstTenAndCountsTheRest) {
    std::string text = "[port]\n";
    for (int i = 0; i < 100'000; ++i) {
        text += "k" + std::to_string(i) + "=1\n";
    }
    // One more problem, of another kind and on the last line, makes 100,001. Ten are said, which
    // leaves 99,991 for the count.
    text += "reconnect=maybe\n";
    const SettingsReading reading = readSettingsText(text, "p.conf", {nullptr, "bench", true});
    // The limit plus the one line that counts the rest. The loop below indexes the lines, so a
    // shorter list has to end the test here.
    ASSERT_EQ(reading.lines.size(), kSaidSettingsProblems + 1);
    for (std::size_t i = 0; i < kSaidSettingsProblems; ++i) {
        EXPECT_EQ(reading.lines[i], "p.conf:" + std::to_string(i + 2) + ": unknown key 'k" +
                                        std::to_string(i) + "' in [port]");
    }
    EXPECT_EQ(reading.lines.back(), "... and 99991 more");

    // Ten are said whole.
    std::string ten = "[port]\n";
    for (int i = 0; i < 10; ++i) {
        ten += "k" + std::to_string(i) + "=1\n";
    }
    // At the limit itself there is no counting line: ten problems give ten lines, not eleven.
    EXPECT_EQ(readSettingsText(ten, "p.conf", {nullptr, "bench", true}).lines.size(), 10U);
}

// The message of a window without a console names the file once, and each problem by its line.
TEST(SettingsFile, TheMessageNamesTheFileOnceAndEachLine) {
    // The path has a colon of its own after the drive letter, so the prefix of a problem cannot be
    // found by cutting at the first colon.
    const std::string file = R"(C:\Users\ana\AppData\Roaming\pemvora\pemvora.conf)";
    std::string text = "[port]\nreconect=1\nreconnect=maybe\n";
    for (int i = 0; i < 12; ++i) {
        text += "k" + std::to_string(i) + "=1\n";
    }
    const SettingsReading reading = readSettingsText(text, file, {nullptr, "bench", false});
    // The path and line number before each problem turn into "line" and the number; the counting
    // line has no such prefix and passes as it is.
    EXPECT_EQ(settingsMessage(file, reading.lines),
              "The settings file " + file +
                  " holds what the window cannot use; it starts without that:\n"
                  "\nline 2: unknown key 'reconect' in [port]"
                  "\nline 3: [port] reconnect must be true or false, not 'maybe'; a lost port "
                  "stays closed"
                  "\nline 4: unknown key 'k0' in [port]\nline 5: unknown key 'k1' in [port]"
                  "\nline 6: unknown key 'k2' in [port]\nline 7: unknown key 'k3' in [port]"
                  "\nline 8: unknown key 'k4' in [port]\nline 9: unknown key 'k5' in [port]"
                  "\nline 10: unknown key 'k6' in [port]\nline 11: unknown key 'k7' in [port]"
                  "\n... and 4 more");
    // A problem of the file as a whole has no line number, so its text is kept as it stands, path
    // included.
    EXPECT_EQ(settingsMessage(file, {file + " is a directory; starting without it"}),
              "The settings file " + file +
                  " holds what the window cannot use; it starts without that:\n\n" + file +
                  " is a directory; starting without it");
}

// GoogleTest builds a new fixture object for each test, so no test shares its TempDirectory object
// with another.
class SettingsFileOnDisk : public ::testing::Test {
protected:
    testing::TempDirectory dir_;
};

TEST_F(SettingsFileOnDisk, ReadsTheFileAtItsPath) {
    const std::string path = dir_.path("pemvora.conf");
    { std::ofstream(path, std::ios::binary) << "[port]\nreconect=1\n"; }
    // The stream above is a temporary that ends with its statement, so the text is flushed and the
    // file closed before it is read here.
    const SettingsReading reading = readSettingsFile(path, {nullptr, "bench", true});
    EXPECT_EQ(reading.lines,
              std::vector<std::string>{path + ":2: unknown key 'reconect' in [port]"});
    // Empty although the file holds an unknown key: this tells whether the file itself could be
    // used, not whether its contents were right.
    EXPECT_EQ(reading.unusable, "");
}

// As for a user who never made one: no file, or not even its folder.
TEST_F(SettingsFileOnDisk, AMissingFileIsNoSettingsAndSaysNothing) {
    // The first path lacks just the file, the second its folder as well; both must come out alike.
    for (const std::string& path :
         {dir_.path("none.conf"), (dir_.root() / "pemvora" / "pemvora.conf").string()}) {
        const SettingsReading reading = readSettingsFile(path, {nullptr, "bench", true});
        EXPECT_TRUE(reading.lines.empty()) << path;
        EXPECT_FALSE(reading.plan.reconnect) << path;
        // The reason is still handed back, so a caller can tell a missing file from an empty one
        // although no line is said.
        EXPECT_EQ(reading.unusable, "does not exist") << path;
    }
}

TEST_F(SettingsFileOnDisk, AFolderIsNotRead) {
    const std::string path = dir_.path("pemvora.conf");
    // The folder takes the very name the settings file would have, so the path exists but holds no
    // text to read.
    std::filesystem::create_directory(path);
    const SettingsReading reading = readSettingsFile(path, {nullptr, "bench", true});
    EXPECT_EQ(reading.lines,
              std::vector<std::string>{path + " is a directory; starting without it"});
    // The bare reason, without the path before it or the consequence after it that the line for
    // the user carries.
    EXPECT_EQ(reading.unusable, "is a directory");
}

}  // namespace
}  // namespace pemvora::app
