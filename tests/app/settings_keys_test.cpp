/*
 * Checks how settings text becomes numbered entries and how complaints about those entries are
 * worded. Most of the checks share one sample text: readIniText turns it into lines carrying
 * section, key and line number, and unknownSettings and placedProblem use those lines to put a
 * file name and line in front of a message. The last test reads the packaged example from disk
 * instead, strips its comment marks and compares the result with kKnownSettings in both
 * directions.
 */
#include "app/settings_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/ini_text.h"

namespace pemvora::app {
namespace {

// The expected numbers below count these lines from 1, comments and blanks included, so inserting
// a line shifts every later expectation.
const char* const kFile =
    "; the bench\n"
    "colour=red\n"
    "[port]\n"
    "  reconect = true\r\n"
    "reconnect=maybe\n"
    // QSettings knows no '#' comment: this is the key "# not a key".
    "# not a key=1\n"
    "\n"
    "[serial]\n"
    "baud=9600\n"
    "[mqtt]\n"
    "url=ftp://x\n"
    "discovery=true\n"
    "discovery-prefix=a+\n"
    "what is this line\n";

TEST(SettingsKeysTest, EachHeaderAndKeyWithItsLine) {
    std::vector<std::string> seen;
    for (const platform::SettingLine& line : platform::readIniText(kFile).lines) {
        seen.push_back(std::to_string(line.line) + " [" + line.section + "] " + line.key);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "2 [] colour", "3 [port] ", "4 [port] reconect", "5 [port] reconnect",
                        "6 [port] # not a key", "8 [serial] ", "9 [serial] baud", "10 [mqtt] ",
                        "11 [mqtt] url", "12 [mqtt] discovery", "13 [mqtt] discovery-prefix"}));
}

TEST(SettingsKeysTest, WhatTheProgramDoesNotKnowIsSaidWithItsLine) {
    EXPECT_EQ(unknownSettings(platform::readIniText(kFile).lines, "p.conf"),
              (std::vector<std::string>{"p.conf:2: unknown key 'colour' outside any section",
                                        "p.conf:4: unknown key 'reconect' in [port]",
                                        "p.conf:6: unknown key '# not a key' in [port]",
                                        "p.conf:8: unknown section [serial]"}));
    EXPECT_TRUE(unknownSettings(platform::readIniText("[port]\nreconnect=true\n[test]\n"
                                                      "start-when=A>0.1\n")
                                    .lines,
                                "p.conf")
                    .empty());
}

TEST(SettingsKeysTest, AValueProblemStandsAtTheLineOfTheKeyItNames) {
    const std::vector<platform::SettingLine> lines = platform::readIniText(kFile).lines;
    // The wording need not match the key exactly: "URL" finds url, and "discovery prefix" finds
    // discovery-prefix. The sample has no [test] header, so the last message gets the file name
    // without a line number.
    const std::pair<const char*, const char*> cases[] = {
        {"[port] reconnect must be true or false, not 'maybe'",
         "p.conf:5: [port] reconnect must be true or false, not 'maybe'"},
        {"[mqtt] unknown scheme 'ftp' in the broker URL: mqtt or mqtts",
         "p.conf:11: [mqtt] unknown scheme 'ftp' in the broker URL: mqtt or mqtts"},
        // The longest key named: discovery-prefix, not discovery.
        {"[mqtt] the discovery prefix 'a+' must be topic levels",
         "p.conf:13: [mqtt] the discovery prefix 'a+' must be topic levels"},
        // No key named: the section's header.
        {"[mqtt] has no id", "p.conf:10: [mqtt] has no id"},
        {"[test] start-when 'V<': column 3", "p.conf: [test] start-when 'V<': column 3"},
    };
    for (const auto& [problem, placed] : cases) {
        EXPECT_EQ(placedProblem(problem, lines, "p.conf"), placed);
    }
}

// The package's commented example names every key the program reads and no other, each
// commented out: the file does nothing until the user takes a ';' away.
TEST(SettingsKeysTest, TheExampleListsEveryKey) {
    std::ifstream file(PEMVORA_SETTINGS_EXAMPLE);
    ASSERT_TRUE(file) << PEMVORA_SETTINGS_EXAMPLE;
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    EXPECT_TRUE(platform::readIniText(text).lines.empty());
    // A malformed line gives no entry, so the empty list above would not reveal one.
    EXPECT_EQ(platform::readIniText(text).problemLine, 0);
    // Its commented keys and headers: ";key=" and ";[section]", without a space after ';'.
    std::string uncommented;
    std::size_t start = 0;
    while (start < text.size()) {
        // The last line may lack a newline: for "a\nb", the second find gives npos, end becomes 3
        // and start 4, which ends the loop.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        if (line.size() > 1 && line[0] == ';' && line[1] != ' ') {
            uncommented += line.substr(1) + "\n";
        }
        start = end + 1;
    }
    // Sets ignore order and repeats, so a key the example shows twice still counts once.
    std::set<std::pair<std::string, std::string>> listed;
    for (const platform::SettingLine& line : platform::readIniText(uncommented).lines) {
        if (!line.key.empty()) {
            listed.emplace(line.section, line.key);
        }
    }
    std::set<std::pair<std::string, std::string>> known;
    for (const KnownSetting& setting : kKnownSettings) {
        known.emplace(setting.section, setting.key);
    }
    EXPECT_EQ(listed, known);
    // Headers were skipped in the comparison, so an unknown section without keys would show only
    // here.
    EXPECT_TRUE(unknownSettings(platform::readIniText(uncommented).lines, "example").empty());
}

}  // namespace
}  // namespace pemvora::app
