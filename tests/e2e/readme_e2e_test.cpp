// The command-line examples of the user's guide (docs/user-guide.md, moved there from the README),
// run as it shows them: what it says the programs print is what they print now.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "scene.h"

namespace pemvora::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string userGuide() {
    std::ifstream file(PEMVORA_USER_GUIDE, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The words of a shell command line of the guide: apart at spaces, '...' kept whole.
std::vector<std::string> shellWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool inWord = false;
    for (const char c : line) {
        if (c == '\'') {
            quoted = !quoted;
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord) {
                words.push_back(word);
            }
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) {
        words.push_back(word);
    }
    return words;
}

TEST(E2eReadmeTest, TheDashedFileNameExampleReadsTheLog) {
    const std::string text = userGuide();
    std::smatch example;
    ASSERT_TRUE(std::regex_search(text, example, std::regex("`pemvora (export [^`]*-- -[^`]*)`")))
        << "no `pemvora export ... -- -FILE` in the user's guide";
    const std::vector<std::string> args = shellWords(example[1]);
    const Scene scene;
    // The file the example names, a daily log of the fixture's.
    fs::copy_file(PEMVORA_RECORDING_FIXTURE, scene.dir() / args.back());
    const Finished run = runToEnd(scene.start(args), 60s);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("time,voltage_V,current_A,")) << run.out;
    EXPECT_NE(run.out.find("\n2026-12-22T"), std::string::npos) << run.out.substr(0, 200);
}

// The lines of the guide's indented block that starts with `first`, without their indent.
std::vector<std::string> blockFrom(const std::string& text, const std::string& first) {
    std::vector<std::string> lines;
    const std::size_t start = text.find("\n    " + first + "\n");
    if (start == std::string::npos) {
        return lines;
    }
    std::istringstream rest(text.substr(start + 1));
    for (std::string line; std::getline(rest, line) && line.starts_with("    ");) {
        lines.push_back(line.substr(4));
    }
    return lines;
}

// A line of `pemvora log` with what differs from run to run made alike: times, the log's name,
// the scene's folder and the readings and counts (a number of at most four decimals, as the
// program writes its readings and totals; one of more stays as it is).
std::string shapeOf(std::string line, const std::string& folder) {
    const std::string shown = "/path/to/build";
    for (std::size_t at = line.find(folder); at != std::string::npos;
         at = line.find(folder, at + shown.size())) {
        line.replace(at, folder.size(), shown);
    }
    line =
        std::regex_replace(line, std::regex("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d"), "TIME");
    line = std::regex_replace(line, std::regex("QUMA\\d+\\.csv"), "QUMA.csv");
    return std::regex_replace(line, std::regex("\\b\\d+(\\.\\d{1,4})?(?![.\\d])"), "N");
}

TEST(E2eReadmeTest, TheWorkedDischargePrintsWhatTheReadmeShows) {
    const std::string simLine = "$ build/pemvora sim --port 1 --scenario discharge &";
    const std::vector<std::string> block = blockFrom(userGuide(), simLine);
    ASSERT_GE(block.size(), 3U) << "no block starting '" << simLine << "' in the user's guide";
    ASSERT_TRUE(block[1].starts_with("$ build/pemvora log ")) << block[1];
    std::vector<std::string> args = shellWords(block[1]);
    args.erase(args.begin(), args.begin() + 2);

    const Scene scene;
    const auto sim = scene.startSim(1, "discharge");
    const Finished run = runToEnd(scene.start(args), 120s);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> printed;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
        printed.push_back(shapeOf(line, scene.dir().string()));
    }
    std::vector<std::string> shown;
    for (auto line = block.begin() + 2; line != block.end(); ++line) {
        shown.push_back(shapeOf(*line, "/path/to/build"));
    }
    EXPECT_EQ(printed, shown) << run.err;
}

}  // namespace
}  // namespace pemvora::e2e
