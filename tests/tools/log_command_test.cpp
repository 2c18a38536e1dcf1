/*
 * Runs the command line of `pemvora log` up to the point where a port would be opened, so no meter
 * is needed. Command lines to be refused go through runLog; those to be accepted go through
 * logRunPlan, which hands back the plan it made. Both write to the two temporary streams of
 * capture, which returns their text with the exit code: 2 for a refusal, 0 for a plan or for the
 * help. The refusal tests also expect nothing on standard output. Settings files, folders and a
 * FIFO are made on the real file system, and a test that changes the environment puts it back.
 */
#include "tools/log_command.h"
#include "command_outcome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/temp_directory.h"

namespace pemvora::tools {
namespace {

// A command line that must be refused. `args` begins with the first option, without the program's
// name or the word `log`. `complaint` is looked for anywhere in standard error, so a row may give
// a whole line or just the part that matters.
struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* complaint;
};

// A bad command line ends before any port is touched or any event loop is made.
TEST(LogCommandTest, RefusesBadCommandLinesWithExitCode2) {
    // Each row has one fault; those not about the port or device name a valid one. Columns count
    // from 1 in the option's value as typed, an alarm's name included: in `hot=V>>14.6` the second
    // `>` is column 7. In `V<3 for 0s` column 9 is where the hold time begins. 2401h is one hour
    // over 100 days. A repeated option is refused even with the same value, but --alarm may come
    // again under another name. An alarm without a name is named by its trimmed text, while the
    // message repeats the text with its spaces.
    const UsageCase cases[] = {
        {"no port", {"--record"}, "--port or --device is required"},
        {"empty device, no port", {"--device", ""}, "--port or --device is required"},
        {"device without value", {"--port", "1", "--device"}, "missing value after --device"},
        {"log folder without value", {"--port", "1", "--log-dir"}, "missing value after --log-dir"},
        {"empty log folder", {"--port", "1", "--log-dir", ""}, "--log-dir needs a folder"},
        {"summary without value", {"--port", "1", "--summary"}, "missing value after --summary"},
        {"empty summary", {"--port", "1", "--summary", ""}, "--summary needs a file name"},
        {"port 0", {"--port", "0"}, "from 1 to 20, not '0'"},
        {"port 21", {"--port", "21"}, "from 1 to 20, not '21'"},
        {"port text", {"--port", "COM1"}, "not 'COM1'"},
        {"port trailing text", {"--port", "1x"}, "not '1x'"},
        {"port without value", {"--port"}, "missing value after --port"},
        {"negative seconds",
         {"--port", "1", "--for", "-1"},
         "--for needs a duration such as 10, 10s, 10min, 2h or 1h30min"},
        {"seconds text",
         {"--port", "1", "--for", "ten"},
         "--for needs a duration such as 10, 10s, 10min, 2h or 1h30min"},
        {"seconds not finite",
         {"--port", "1", "--for", "inf"},
         "--for needs a duration such as 10, 10s, 10min, 2h or 1h30min"},
        {"unknown option", {"--port", "1", "--window"}, "unknown option '--window'"},
        {"port twice", {"--port", "19", "--port", "18"}, "--port was given twice"},
        {"port twice, same value", {"--port", "1", "--port", "1"}, "--port was given twice"},
        {"seconds twice", {"--port", "1", "--for", "1", "--for", "2"}, "--for was given twice"},
        {"record twice", {"--record", "--port", "1", "--record"}, "--record was given twice"},
        {"stopwatch twice",
         {"--stopwatch", "--stopwatch", "--port", "1"},
         "--stopwatch was given twice"},
        {"device twice",
         {"--device", "/dev/ttyUSB0", "--device", "/dev/ttyUSB1"},
         "--device was given twice"},
        {"log folder twice",
         {"--port", "1", "--log-dir", "a", "--log-dir", "b"},
         "--log-dir was given twice"},
        // The options that came later are counted too, the MQTT ones even before --mqtt.
        {"reconnect twice",
         {"--port", "1", "--reconnect", "--reconnect"},
         "--reconnect was given twice"},
        {"summary twice",
         {"--port", "1", "--summary", "a.json", "--summary", "b.json"},
         "--summary was given twice"},
        {"broker twice",
         {"--port", "1", "--mqtt", "mqtt://a", "--mqtt", "mqtt://b"},
         "--mqtt was given twice"},
        {"id twice",
         {"--port", "1", "--mqtt-id", "a", "--mqtt-id", "b", "--mqtt", "mqtt://a"},
         "--mqtt-id was given twice"},
        {"no discovery twice",
         {"--port", "1", "--mqtt", "mqtt://a", "--no-discovery", "--no-discovery"},
         "--no-discovery was given twice"},
        {"prefix twice",
         {"--port", "1", "--mqtt", "mqtt://a", "--discovery-prefix", "a", "--discovery-prefix",
          "b"},
         "--discovery-prefix was given twice"},
        {"CA file twice",
         {"--port", "1", "--mqtt", "mqtts://a", "--mqtt-cafile", "a", "--mqtt-cafile", "b"},
         "--mqtt-cafile was given twice"},
        // The clock's conditions, each bad input named with its column.
        {"condition that does not parse",
         {"--port", "1", "--stopwatch", "--stop-when", "V<<3"},
         "--stop-when 'V<<3': column 3: expected a number, found '<'"},
        {"no such reading",
         {"--port", "1", "--start-when", "X>1"},
         "--start-when 'X>1': column 1: expected V, A or W, found 'X'"},
        {"hold of 0 s",
         {"--port", "1", "--stopwatch", "--stop-when", "V<3 for 0s"},
         "--stop-when 'V<3 for 0s': column 9: the hold time must be at least 1 s"},
        {"hold beyond 100 days",
         {"--port", "1", "--stopwatch", "--stop-when", "V<3 for 2401h"},
         "column 9: the hold time is longer than 100 days"},
        {"stop condition twice",
         {"--port", "1", "--stopwatch", "--stop-when", "V<3", "--stop-when", "V<2.9"},
         "--stop-when was given twice"},
        {"start condition without value",
         {"--port", "1", "--start-when"},
         "missing value after --start-when"},
        {"start condition and stopwatch",
         {"--port", "1", "--stopwatch", "--start-when", "A>0.05"},
         "--start-when and --stopwatch both say when the clock starts: give one of them"},
        {"stop condition without a clock",
         {"--port", "1", "--stop-when", "V<3"},
         "--stop-when needs a clock to stop: give --stopwatch or --start-when"},
        {"keep logging without a stop condition",
         {"--port", "1", "--stopwatch", "--keep-logging"},
         "--keep-logging goes with --stop-when"},
        {"settings without value", {"--port", "1", "--settings"}, "missing value after --settings"},
        {"empty settings", {"--port", "1", "--settings", ""}, "--settings needs a file name"},
        {"settings twice",
         {"--port", "1", "--settings", "a.conf", "--settings", "b.conf"},
         "--settings was given twice"},
        {"password file twice",
         {"--port", "1", "--mqtt", "mqtt://u@a", "--mqtt-password-file", "a",
          "--mqtt-password-file", "b"},
         "--mqtt-password-file was given twice"},
        // The alarms, each bad rule named with its column.
        {"alarm that does not parse",
         {"--port", "1", "--alarm", "hot=V>>14.6"},
         "pemvora log: --alarm 'hot=V>>14.6': column 7: expected a number, found '>'\n"},
        {"alarm with a clear the same way",
         {"--port", "1", "--alarm", "hot=V>14.6 clear V>14"},
         "--alarm 'hot=V>14.6 clear V>14': column 18: the clear must compare the other way: < "
         "or <="},
        {"alarm without value", {"--port", "1", "--alarm"}, "missing value after --alarm"},
        {"two alarms of one name",
         {"--port", "1", "--alarm", "hot=V>14.6", "--alarm", "hot=A>5"},
         "--alarm 'hot=A>5': the name 'hot' is given twice"},
        {"two alarms of one text",
         {"--port", "1", "--alarm", "V>14.6", "--alarm", " V>14.6 "},
         "--alarm ' V>14.6 ': the name 'V>14.6' is given twice"},
        {"alarm program without an alarm",
         {"--port", "1", "--alarm-exec", "notify-send"},
         "--alarm-exec needs an alarm: give --alarm"},
        {"empty alarm program",
         {"--port", "1", "--alarm", "V>1", "--alarm-exec", ""},
         "--alarm-exec needs a program"},
        {"alarm program twice",
         {"--port", "1", "--alarm", "V>1", "--alarm-exec", "a", "--alarm-exec", "b"},
         "--alarm-exec was given twice"},
        {"alarm argument without a program",
         {"--port", "1", "--alarm", "V>1", "--alarm-arg", "-u"},
         "--alarm-arg goes with --alarm-exec"},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // capture calls its command with the two streams only, so the lambda brings in the
        // arguments of the row.
        const Outcome run =
            capture([&](std::FILE* out, std::FILE* err) { return runLog(c.args, out, err); });
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.complaint), std::string::npos) << run.err;
        // A fault in the options ends with the pointer to the help. The refusals of a folder or
        // file that cannot be used, in the tests below, come without it.
        EXPECT_TRUE(run.err.ends_with("\nTry 'pemvora log --help'.\n")) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

// A log folder that cannot hold the log ends the run with 2 before the port opens: no port is
// reported, nothing is created. (A folder that refuses writing: the installed-copy test.)
TEST(LogCommandTest, RefusesALogFolderThatIsAFile) {
    // The process id in the name keeps test programs that run at the same time from using one
    // another's file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("pemvora-log-dir-" + std::to_string(::getpid()));
    // The stream is a temporary, closed at the end of this statement, so the file is on disk
    // before runLog looks at the path.
    std::ofstream(file) << "x";
    // The first row names the file itself as the folder. The second asks for a folder below it,
    // where creating fails and the system's own reason ends the message.
    const struct {
        const char* name;
        std::string dir;
        std::string complaint;
    } cases[] = {
        {"a file", file.string(), file.string() + ": is a file, not a folder"},
        {"below a file", file.string() + "/com1",
         file.string() + "/com1: cannot create it: Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Port 20 is the highest number accepted, so the port gives no cause for refusal and the
        // folder is the only thing wrong.
        const std::vector<std::string> args{"--port", "20", "--record", "--log-dir", c.dir};
        const Outcome run =
            capture([&](std::FILE* out, std::FILE* err) { return runLog(args, out, err); });
        EXPECT_EQ(run.status, 2);
        // Compared whole, so that a further line, such as a report about the port, would fail the
        // test.
        EXPECT_EQ(run.err, "pemvora log: --log-dir " + c.complaint + "\n");
        EXPECT_EQ(run.out, "");
    }
    // The checks in the loop are EXPECT, which carry on after a failure, so the file is removed in
    // that case too.
    std::filesystem::remove(file);
}

// A summary file that cannot be written ends the run with 2 before the port opens.
TEST(LogCommandTest, RefusesASummaryFileThatCannotBeWritten) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pemvora-summary-" + std::to_string(::getpid()));
    std::filesystem::create_directory(dir);
    // Two paths that cannot be opened for writing: a folder that exists, and a file in a folder
    // that does not. Both give the same message, without the system's reason.
    for (const std::filesystem::path& file : {dir, dir / "missing" / "summary.json"}) {
        SCOPED_TRACE(file);
        const std::vector<std::string> args{"--port", "20", "--summary", file.string()};
        const Outcome run =
            capture([&](std::FILE* out, std::FILE* err) { return runLog(args, out, err); });
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, "pemvora log: --summary " + file.string() + ": cannot be written\n");
        EXPECT_EQ(run.out, "");
    }
    std::filesystem::remove_all(dir);
}

// The plan of a command line with --settings FILE: what FILE asks for, with the command line's
// options added and winning over its keys, and what FILE holds that cannot be used said once each
// with its line, as the window says it.
struct SettingsCase {
    const char* name;
    const char* text;               // of FILE
    std::vector<std::string> args;  // besides --port 20 --settings FILE
    std::vector<std::string> says;  // on standard error, after "pemvora log: FILE"
    // The plan: reconnect, resume, the clock's start ("" for none, "at once" for --stopwatch)
    // and stop, and the broker's port and id (0: no publishing).
    bool reconnect;
    bool resume;
    // For a condition this is its text as given, compared with the `text` that the plan keeps
    // beside it.
    const char* start;
    const char* stop;
    int brokerPort;
    // Empty without publishing, but also for a broker without an id of its own, as in the row with
    // port 18831; brokerPort tells the two apart.
    const char* mqttId;
};

const SettingsCase kSettingsCases[] = {
    {"the file alone",
     "[port]\nreconnect=true\n[test]\nstart-when=A>0.05\nstop-when=V<3 for 10s\nresume=true\n"
     "[mqtt]\nurl=mqtt://127.0.0.1:18830\nid=bench\n",
     {},
     {},
     true,
     true,
     "A>0.05",
     "V<3 for 10s",
     18830,
     "bench"},
    {"the flags turn on what the file leaves off",
     "[port]\nreconnect=false\n[test]\nresume=false\n",
     {"--reconnect", "--resume"},
     {},
     true,
     true,
     "",
     "",
     0,
     ""},
    {"the conditions of the command line win",
     "[test]\nstart-when=A>0.05\nstop-when=V<3\n",
     {"--start-when", "W>1", "--stop-when", "V<2.5"},
     {},
     false,
     false,
     "W>1",
     "V<2.5",
     0,
     ""},
    {"--stopwatch wins over start-when, the file's stop-when stays",
     "[test]\nstart-when=A>0.05\nstop-when=V<3\n",
     {"--stopwatch", "--keep-logging"},
     {},
     false,
     false,
     "at once",
     "V<3",
     0,
     ""},
    {"the file's start-when is the clock --stop-when stops",
     "[test]\nstart-when=A>0.05\n",
     {"--stop-when", "V<3"},
     {},
     false,
     false,
     "A>0.05",
     "V<3",
     0,
     ""},
    {"--mqtt stands for the whole [mqtt] section",
     "[mqtt]\nurl=mqtt://127.0.0.1:18830\nid=bench\n",
     {"--mqtt", "mqtt://127.0.0.1:18831"},
     {},
     false,
     false,
     "",
     "",
     18831,
     ""},
    {"unknown keys and bad values are said at their lines and left out",
     "; the "
     "bench\n[port]\nreconect=true\n[test]\nstop-when=V<<3\nresume=true\n[serial]\nbaud=9600\n",
     {},
     {":3: unknown key 'reconect' in [port]",
      ":5: [test] stop-when 'V<<3': column 3: expected a number, found '<'; the clock goes "
      "without it",
      ":7: unknown section [serial]"},
     false,
     true,
     "",
     "",
     0,
     ""},
    {"a bad value the command line makes up for",
     "[port]\nreconnect=maybe\n",
     {"--reconnect"},
     {":2: [port] reconnect must be true or false, not 'maybe'; a lost port stays closed"},
     true,
     false,
     "",
     "",
     0,
     ""},
    {"a [mqtt] section that cannot publish is said, and nothing is published",
     "[mqtt]\nurl=mqtt://127.0.0.1:18830\npassword-file=/nonexistent/pemvora-password\n",
     {},
     {":3: the password file /nonexistent/pemvora-password cannot be used: No such file or "
      "directory; publishing nothing"},
     false,
     false,
     "",
     "",
     0,
     ""},
    {"a file that does not parse is left out whole",
     "[port]\nreconnect=true\n# the bench\n",
     {"--resume"},
     {":3: does not parse as an INI file (no key=value); starting without it"},
     false,
     true,
     "",
     "",
     0,
     ""},
};

// The exit code is 0 in every row, even when parts of FILE cannot be used: such faults are
// reported and left out, and the rest still makes a plan.
TEST(LogCommandTest, TheSettingsFileMakesThePlanAndTheCommandLineWins) {
    const testing::TempDirectory dir("pemvora-log-settings");
    const std::string file = dir.path("pemvora.conf");
    // All rows share one file, rewritten each time. The braces around the stream close it, so the
    // text is on disk before logRunPlan reads it, and truncating removes what a longer row left
    // behind.
    for (const SettingsCase& c : kSettingsCases) {
        SCOPED_TRACE(c.name);
        { std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text; }
        std::vector<std::string> args{"--port", "20", "--settings", file};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // Declared out here because a command run by capture can return only its exit code; the
        // lambda stores the plan through its reference.
        std::optional<app::RunPlan> plan;
        const Outcome run = capture([&](std::FILE* out, std::FILE* err) {
            // A value that is no expected exit code, so a logRunPlan that returned without setting
            // the status would fail the check for 0.
            int status = -1;
            plan = logRunPlan(args, out, err, status);
            return status;
        });
        // This and the next check leave the test at a failure, because the plan is dereferenced
        // below.
        ASSERT_EQ(run.status, 0) << run.err;
        ASSERT_TRUE(plan.has_value());
        // The whole of standard error is rebuilt from the row and compared for equality, so an
        // extra message, a repeated one or a changed order fails, and a row without messages
        // demands silence.
        std::string says;
        for (const std::string& line : c.says) {
            says.append("pemvora log: ").append(file).append(line).append("\n");
        }
        EXPECT_EQ(run.err, says);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(plan->openPort, 20);
        EXPECT_EQ(plan->reconnect, c.reconnect);
        EXPECT_EQ(plan->resume, c.resume);
        // Folds the two ways to start the clock into one text. The stopwatch is asked first, so a
        // plan that held both would read `at once`; the rows that expect a condition therefore
        // also show that the stopwatch is off.
        const std::string start =
            plan->stopwatch ? "at once" : (plan->startWhen ? plan->startWhen->text : "");
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(plan->stopWhen ? plan->stopWhen->text : "", c.stop);
        // Without publishing there are no options to read, so 0 and an empty id stand in, as the
        // table writes them.
        EXPECT_EQ(plan->publishing ? plan->publishing->options.broker.port : 0, c.brokerPort);
        EXPECT_EQ(plan->publishing ? plan->publishing->options.id : "", c.mqttId);
    }
}

// The alarms of the settings file's [alarm] and of --alarm together: one given on the command
// line replaces the file's of the same name, in its place; the others are added after.
TEST(LogCommandTest, TheCommandLinesAlarmsJoinTheSettingsFiles) {
    const testing::TempDirectory dir("pemvora-log-settings");
    const std::string file = dir.path("pemvora.conf");
    {
        // The temporary stream is closed at the end of the statement, before the file's path goes
        // to logRunPlan.
        std::ofstream(file) << "[alarm]\novercharge=V>14.6 for 2s clear V<14.4\n"
                               "cutoff=V<11.8 for 30s\n";
    }
    // `cutoff=V<11.5` takes the place of the file's rule as a whole: its hold of 30 s goes too and
    // is not merged in. `A>5 for 2s` has no name and goes by its text. --alarm and --alarm-arg may
    // both be repeated, unlike --alarm-exec.
    const std::vector<std::string> args{
        "--port",        "1",       "--settings",  file,           "--alarm",
        "cutoff=V<11.5", "--alarm", "A>5 for 2s",  "--alarm-exec", "notify-send",
        "--alarm-arg",   "-u",      "--alarm-arg", "critical"};
    std::optional<app::RunPlan> plan;
    const Outcome run = capture([&](std::FILE* out, std::FILE* err) {
        int status = -1;
        plan = logRunPlan(args, out, err, status);
        return status;
    });
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(plan.has_value());
    // Name and text are joined into one string per rule, so that a failure prints the whole list
    // in a readable form.
    std::vector<std::string> alarms;
    for (const history::AlarmRule& rule : plan->alarms) {
        alarms.push_back(rule.name + " = " + rule.text);
    }
    // The order counts: `cutoff` keeps the second place it has in the file although it comes first
    // on the command line, and the new rule follows the file's.
    EXPECT_EQ(alarms, (std::vector<std::string>{"overcharge = V>14.6 for 2s clear V<14.4",
                                                "cutoff = V<11.5", "A>5 for 2s = A>5 for 2s"}));
}

// A FILE that cannot be used at all ends the run with 2 before the port opens, as an unusable
// log folder does; so does a clock option that the file leaves without its other half.
TEST(LogCommandTest, RefusesASettingsFileThatCannotBeRead) {
    const testing::TempDirectory dir("pemvora-log-settings");
    // Opening a FIFO for reading waits for a writer, and here there is none, so a program that
    // opened it would hang instead of giving the message expected below.
    const std::string fifo = dir.path("fifo.conf");
    // Without the FIFO its row would only repeat the case of a file that does not exist, so a
    // failure ends the test here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A file that can be read but has no start, stop condition or alarm, for the rows in which an
    // option lacks its other half.
    const std::string stopless = dir.path("stopless.conf");
    { std::ofstream(stopless) << "[test]\nresume=true\n"; }
    // The first four rows concern the file itself and end without the pointer to the help; the
    // last three are faults in the options and have it. With --settings given, those three also
    // name the place in the file where the missing half could stand, which the messages of the
    // first test do not.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"missing",
         {"--settings", dir.path("none.conf")},
         "pemvora log: --settings " + dir.path("none.conf") + ": does not exist\n"},
        {"under a folder that is missing",
         {"--settings", dir.path("none/pemvora.conf")},
         "pemvora log: --settings " + dir.path("none/pemvora.conf") + ": does not exist\n"},
        {"a folder",
         {"--settings", dir.root().string()},
         "pemvora log: --settings " + dir.root().string() + ": is a directory\n"},
        {"a FIFO, never opened",
         {"--settings", fifo},
         "pemvora log: --settings " + fifo + ": is not a regular file\n"},
        {"--keep-logging without a stop-when in either",
         {"--settings", stopless, "--stopwatch", "--keep-logging"},
         "pemvora log: --keep-logging goes with --stop-when, or stop-when in the settings file's "
         "[test]\nTry 'pemvora log --help'.\n"},
        {"--alarm-exec without an alarm in either",
         {"--settings", stopless, "--alarm-exec", "notify-send"},
         "pemvora log: --alarm-exec needs an alarm: give --alarm, or [alarm] in the settings "
         "file\nTry 'pemvora log --help'.\n"},
        {"--stop-when without a start in either",
         {"--settings", stopless, "--stop-when", "V<3"},
         "pemvora log: --stop-when needs a clock to stop: give --stopwatch or --start-when, or "
         "start-when in the settings file's [test]\nTry 'pemvora log --help'.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Recording into a folder that does not exist yet gives the run something to leave behind
        // if it got too far; the last check of the loop looks for it.
        std::vector<std::string> args{"--port", "20", "--record", "--log-dir", dir.path("logs")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome run =
            capture([&](std::FILE* out, std::FILE* err) { return runLog(args, out, err); });
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
        // The refusal has to come before the log folder is made, not just before the port is
        // opened.
        EXPECT_FALSE(std::filesystem::exists(dir.path("logs")));
    }
}

// Without --settings no settings file is read, not even the user's own: a logger that a
// service starts never publishes or reconnects because a window's file says so.
TEST(LogCommandTest, WithoutSettingsTheUsersFileIsNotRead) {
    const testing::TempDirectory dir("pemvora-log-settings");
    // The user's own file is pemvora/pemvora.conf below XDG_CONFIG_HOME, so this folder gives the
    // temporary directory the same layout.
    std::filesystem::create_directory(dir.root() / "pemvora");
    {
        // Both settings would show in the plan if the file were read: reconnect as true and
        // publishing as present.
        std::ofstream(dir.path("pemvora/pemvora.conf"))
            << "[port]\nreconnect=true\n[mqtt]\nurl=mqtt://127.0.0.1:18830\n";
    }
    const char* was = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards `was` serves only
    // to tell a variable that was not set from one that was set to an empty value.
    const std::string saved = was ? was : "";
    ::setenv("XDG_CONFIG_HOME", dir.root().c_str(), 1);
    std::optional<app::RunPlan> plan;
    const Outcome run = capture([&](std::FILE* out, std::FILE* err) {
        int status = -1;
        plan = logRunPlan(std::vector<std::string>{"--port", "20"}, out, err, status);
        return status;
    });
    // Put back before the first ASSERT, which would leave the test at once and let later tests in
    // this process see the temporary directory. A variable that was not set is removed again, not
    // set to an empty text.
    if (was) {
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(plan.has_value());
    // Silence shows that the file was not reported on either, and the two checks below that
    // nothing in it reached the plan.
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(plan->reconnect);
    EXPECT_FALSE(plan->publishing.has_value());
}

// --help is accepted without a port, which a run otherwise requires, and ends with 0. The text is
// probed for one option only, so the rest of its wording may change freely.
TEST(LogCommandTest, HelpGoesToStandardOutput) {
    const Outcome run = capture([](std::FILE* out, std::FILE* err) {
        return runLog(std::vector<std::string>{"--help"}, out, err);
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("--for DURATION"), std::string::npos);
    EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace pemvora::tools
