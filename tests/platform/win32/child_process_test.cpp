#include "platform/child_process.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/testing/temp_directory.h"
#include "platform/win32/child_command.h"
#include "platform/win32/wide_text.h"

namespace pemvora::platform {
namespace {

using namespace std::string_literals;

// The folder of this test program, where the build puts child_env_dump.exe beside it.
std::filesystem::path ownFolder() {
    std::wstring path(32768, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return std::filesystem::path(path).parent_path();
}

std::string utf8(const std::filesystem::path& path) {
    return win32::narrow(path.wstring());
}

std::string helper() {
    return utf8(ownFolder() / L"child_env_dump.exe");
}

struct Record {
    std::string key;
    std::string value;
};

// The records the helper wrote: "key<TAB>value<NUL>" each.
std::vector<Record> recordsIn(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<Record> records;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find('\0', at);
        const std::string entry = bytes.substr(at, end - at);
        const std::size_t tab = entry.find('\t');
        records.push_back({entry.substr(0, tab), entry.substr(tab + 1)});
        at = end == std::string::npos ? bytes.size() : end + 1;
    }
    return records;
}

std::vector<std::string> valuesOf(const std::vector<Record>& records, const std::string& key) {
    std::vector<std::string> values;
    for (const Record& record : records) {
        if (record.key == key) {
            values.push_back(record.value);
        }
    }
    return values;
}

bool isPemvoraVariable(const std::string& entry) {
    constexpr std::string_view kPrefix = "PEMVORA_";
    if (entry.size() < kPrefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < kPrefix.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(entry[i])) != kPrefix[i]) {
            return false;
        }
    }
    return true;
}

// PATH set for a test's while, and put back.
class PathSetTo {
public:
    explicit PathSetTo(const std::wstring& path) {
        own_.resize(
            ::GetEnvironmentVariableW(L"PATH", own_.data(), static_cast<DWORD>(own_.size())));
        ::SetEnvironmentVariableW(L"PATH", path.c_str());
    }
    PathSetTo(const PathSetTo&) = delete;
    PathSetTo& operator=(const PathSetTo&) = delete;
    ~PathSetTo() { ::SetEnvironmentVariableW(L"PATH", own_.c_str()); }

private:
    std::wstring own_ = std::wstring(32768, L'\0');
};

class ChildProcessTest : public ::testing::Test {
protected:
    // Waits for the child's end; a real process takes real time, so the margin is generous and
    // only the outcome is looked at.
    static std::optional<ChildExit> waitForEnd(ChildProcess& child) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            if (std::optional<ChildExit> exit = child.poll()) {
                return exit;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

    ChildCommand command(std::vector<std::string> arguments = {},
                         std::vector<std::pair<std::string, std::string>> environment = {}) {
        environment.emplace_back("PEMVORA_TEST_OUT", utf8(out_));
        return ChildCommand{.program = helper(),
                            .arguments = std::move(arguments),
                            .environment = std::move(environment),
                            .removed = {}};
    }

    // Runs the command to its end and gives what the helper wrote.
    std::vector<Record> run(const ChildCommand& command) {
        std::string error;
        std::unique_ptr<ChildProcess> child = startChild(command, error);
        EXPECT_NE(child, nullptr) << error;
        if (!child) {
            return {};
        }
        const std::optional<ChildExit> exit = waitForEnd(*child);
        EXPECT_TRUE(exit && !exit->signalled && exit->code == 0) << (exit ? exit->text() : "runs");
        return recordsIn(out_);
    }

    testing::TempDirectory dir_{"pemvora-child"};
    std::filesystem::path out_ = dir_.root() / L"out";
};

struct ArgumentCase {
    const char* what;
    const char* argument;
};

TEST_F(ChildProcessTest, EachArgumentArrivesWholeToBothOfWindowsReaders) {
    const ArgumentCase cases[] = {
        {"a plain word", "word"},
        {"a space", "two words"},
        {"a tab", "a\tb"},
        {"a newline", "line one\nline two"},
        {"empty", ""},
        {"quotes", "say \"hi\""},
        {"a lone quote", "\""},
        {"backslashes without a quote", "a\\b\\\\c"},
        {"a backslash at the end", "folder\\"},
        {"a backslash at the end with a space", "C:\\Program Files\\x\\"},
        {"a backslash before a quote", "a\\\"b"},
        {"two backslashes before a quote", "a\\\\\"b"},
        {"backslashes alone", "\\\\"},
        {"cmd.exe's signs", "a&b|c^d<e>f %PATH% !x! (y)"},
        {"a quote then a blank", "\" & calc \""},
        {"Chinese", "中文 字"},
        {"empty at the end", ""},
    };
    std::vector<std::string> arguments;
    for (const ArgumentCase& row : cases) {
        arguments.emplace_back(row.argument);
    }
    const std::vector<Record> records = run(command(arguments));
    for (const char* reader : {"crt", "shell"}) {
        const std::vector<std::string> got = valuesOf(records, reader);
        ASSERT_EQ(got.size(), arguments.size()) << reader;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i], arguments[i]) << reader << ": " << cases[i].what;
        }
    }
    EXPECT_EQ(valuesOf(records, "name"), std::vector<std::string>{helper()});
    EXPECT_EQ(valuesOf(records, "stdin"), std::vector<std::string>{"eof"});
}

class EnvironmentTest : public ChildProcessTest {
protected:
    void SetUp() override {
        for (const auto& [name, value] : kOwn) {
            ::SetEnvironmentVariableW(name, value);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : kOwn) {
            ::SetEnvironmentVariableW(name, nullptr);
        }
    }
    static constexpr std::pair<const wchar_t*, const wchar_t*> kOwn[] = {
        {L"PEMVORA_MQTT_PASSWORD", L"secret"},
        {L"Pemvora_State", L"stale"},
        {L"PEMVORA_TEST_INHERITED", L"kept"}};
};

TEST_F(EnvironmentTest, HoldsTheMonitorsOwnAndTheAlarmsLessTheRemoved) {
    ChildCommand alarm = command({}, {{"PEMVORA_ALARM", "hot"},
                                      {"PEMVORA_STATE", "raised"},
                                      {"PEMVORA_RULE", "V>14.6 clear V<=14.6"},
                                      {"PEMVORA_VOLTAGE", "14.7"},
                                      {"PEMVORA_TIME", "2027-01-03 14:30:05"}});
    // Windows' names are the same in any case.
    alarm.removed = {"pemvora_mqtt_password"};
    // The block's order is looked at in ChildEnvironmentBlock below: under wine the child's own
    // start appends wine's variables (WINEDATADIR, WINEHOMEDIR, ..., SystemDrive) after it.
    const std::vector<std::string> environment = valuesOf(run(alarm), "env");

    std::vector<std::string> pemvora;
    for (const std::string& entry : environment) {
        if (isPemvoraVariable(entry)) {
            pemvora.push_back(entry);
        }
    }
    EXPECT_EQ(pemvora,
              (std::vector<std::string>{
                  "PEMVORA_ALARM=hot", "PEMVORA_RULE=V>14.6 clear V<=14.6", "PEMVORA_STATE=raised",
                  "PEMVORA_TEST_INHERITED=kept", "PEMVORA_TEST_OUT=" + utf8(out_),
                  "PEMVORA_TIME=2027-01-03 14:30:05", "PEMVORA_VOLTAGE=14.7"}));
    // The monitor's own environment is left as it was.
    EXPECT_EQ(::GetEnvironmentVariableW(L"PEMVORA_MQTT_PASSWORD", nullptr, 0), 7U);
}

TEST_F(ChildProcessTest, GivesBackTheExitStatus) {
    // Wine, like Windows, keeps the whole 32 bits between two of its programs.
    for (const int status : {0, 7, 255, 256, 70000}) {
        std::string error;
        std::unique_ptr<ChildProcess> child =
            startChild(command({}, {{"PEMVORA_TEST_EXIT", std::to_string(status)}}), error);
        ASSERT_NE(child, nullptr) << error;
        const std::optional<ChildExit> exit = waitForEnd(*child);
        ASSERT_TRUE(exit);
        EXPECT_EQ(exit->text(), "exited with status " + std::to_string(status));
        // Once ended it says the same again.
        EXPECT_EQ(child->poll()->code, status);
    }
}

TEST_F(ChildProcessTest, FindsAProgramWithoutItsFolderInPathAndWithoutItsExtension) {
    const PathSetTo path(dir_.root().wstring() + L';' + ownFolder().wstring());
    for (const std::string& program :
         {std::string("child_env_dump"), std::string("CHILD_ENV_DUMP.EXE"),
          utf8(ownFolder() / L"child_env_dump")}) {
        ChildCommand byName = command();
        byName.program = program;
        EXPECT_EQ(valuesOf(run(byName), "name"), std::vector<std::string>{program});
        std::filesystem::remove(out_);
    }
}

TEST_F(ChildProcessTest, AProgramThatIsNotThereSaysSo) {
    const PathSetTo path(dir_.root().wstring());
    for (const std::string& program :
         {utf8(dir_.root() / L"no-such-program.exe"), utf8(dir_.root() / L"no-such-program"),
          std::string("no-such-program"), utf8(dir_.root() / L"no-such-folder" / L"x.exe")}) {
        std::string error;
        EXPECT_EQ(
            startChild(
                ChildCommand{.program = program, .arguments = {}, .environment = {}, .removed = {}},
                error),
            nullptr)
            << program;
        EXPECT_EQ(error, "No such file or directory") << program;
    }
}

struct RefusedCase {
    const char* what;
    const wchar_t* file;     // laid in the test's folder
    const wchar_t* program;  // as named, in the folder or on PATH
    const char* error;
};

TEST_F(ChildProcessTest, RefusesBatchFilesAndWhatIsNoProgram) {
    constexpr const char* kBatch =
        "a batch file runs through cmd.exe, which would read its arguments as commands: give a "
        "program (.exe)";
    const RefusedCase cases[] = {
        {"a .bat", L"alarm.bat", L"alarm.bat", kBatch},
        {"a .CMD", L"alarm.CMD", L"alarm.CMD", kBatch},
        {"a .bat named with a dot after", L"alarm.bat", L"alarm.bat.", kBatch},
        {"a .cmd named with a blank after", L"alarm.cmd", L"alarm.cmd ", kBatch},
        {"a .bat found on PATH", L"onpath.bat", nullptr, kBatch},
        {"a text named .exe", L"notes.exe", L"notes.exe", "not a Windows program (.exe)"},
    };
    const PathSetTo path(dir_.root().wstring());
    const std::filesystem::path marker = dir_.root() / L"ran";
    for (const RefusedCase& row : cases) {
        std::ofstream(dir_.root() / row.file)
            << "@echo off\r\necho ran > \"" << utf8(marker) << "\"\r\n";
        const std::string program =
            row.program != nullptr ? utf8(dir_.root() / row.program) : std::string("onpath.bat");
        std::string error;
        EXPECT_EQ(startChild(ChildCommand{.program = program,
                                          .arguments = {"x & echo ran"},
                                          .environment = {},
                                          .removed = {}},
                             error),
                  nullptr)
            << row.what;
        EXPECT_EQ(error, row.error) << row.what;
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(ChildProcessTest, AskedToEndAProgramThatSleepsEndsIt) {
    std::string error;
    std::unique_ptr<ChildProcess> child =
        startChild(command({}, {{"PEMVORA_TEST_MODE", "sleep"}}), error);
    ASSERT_NE(child, nullptr) << error;
    // It has written its file and sleeps two minutes: still running now.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(out_) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(std::filesystem::exists(out_));
    EXPECT_FALSE(child->poll());
    child->askToEnd();
    const std::optional<ChildExit> exit = waitForEnd(*child);
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->text(), "exited with status 1");
    child->forceToEnd();
    EXPECT_EQ(child->poll()->code, 1);
}

struct QuotedCase {
    const wchar_t* argument;
    const wchar_t* written;
};

// The examples of Microsoft's "Parsing C++ command-line arguments", read the other way.
TEST(ChildCommandLine, QuotesEachArgumentByTheRuntimesRules) {
    const QuotedCase cases[] = {
        {L"abc", L"abc"},
        {L"a b c", L"\"a b c\""},
        {L"", L"\"\""},
        {L"a\\\\b", L"a\\\\b"},
        {L"a\\\"b", L"\"a\\\\\\\"b\""},
        {L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},
        {L"d e\\", L"\"d e\\\\\""},
        {L"\"", L"\"\\\"\""},
        {L"tab\there", L"\"tab\there\""},
        {L"a&b|c", L"a&b|c"},
    };
    for (const QuotedCase& row : cases) {
        EXPECT_EQ(win32::commandLineOf(L"C:\\x y\\z.exe", {win32::narrow(row.argument)}),
                  std::wstring(L"\"C:\\x y\\z.exe\" ") + row.written)
            << win32::narrow(row.argument);
    }
    EXPECT_EQ(win32::commandLineOf(L"z", {}), L"\"z\"");
}

TEST(ChildEnvironmentBlock, LeavesOutWhatIsSetOrRemovedInAnyCaseAndSortsByName) {
    const std::vector<std::wstring> own = {L"Path=C:\\bin",
                                           L"=C:=C:\\work",
                                           L"pemvora_state=old",
                                           L"PEMVORA_MQTT_PASSWORD=secret",
                                           L"A1=x",
                                           L"A=y",
                                           L"_=last",
                                           L"b=z"};
    const ChildCommand command{
        .program = "x",
        .arguments = {},
        .environment = {{"PEMVORA_STATE", "raised"}, {"PEMVORA_ALARM", "hot"}},
        .removed = {"Pemvora_Mqtt_Password"}};
    // By name: "A" before "A1" (a whole name before a longer one), "=C:" first, "_" after the
    // letters, as CreateProcess's ordinal order has them.
    const std::wstring block = win32::environmentBlockOf(own, command);
    EXPECT_EQ(block,
              L"=C:=C:\\work\0A=y\0A1=x\0b=z\0Path=C:\\bin\0"
              L"PEMVORA_ALARM=hot\0PEMVORA_STATE=raised\0_=last\0\0"s);
}

TEST(ChildExit, AnExceptionsStatusReadsInHex) {
    EXPECT_EQ((ChildExit{.signalled = false, .code = static_cast<int>(0xC0000005U)}).text(),
              "ended with status 0xC0000005");
    EXPECT_EQ((ChildExit{.signalled = false, .code = -1}).text(), "ended");
}

}  // namespace
}  // namespace pemvora::platform
