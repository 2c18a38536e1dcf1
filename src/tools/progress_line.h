#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace pemvora::tools {

// A line on a terminal that says how far a read of many files has come ("pemvora plot: file
// 3 of 12: QUMA20261222.csv"), written over in place and wiped at the end. Nothing at all
// when the stream is no terminal (a pipe, a file) or there are only a few files, so that
// scripts and logs see only the real messages.
class ProgressLine {
public:
    // Up to this many files read too fast to be worth a line.
    static constexpr std::size_t kFewFiles = 3;

    // `program` names the command ("pemvora plot"); `terminal` says whether `to` is one.
    ProgressLine(std::FILE* to, std::string program, bool terminal);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // File `index` (from 0) of `count`, named `name`, is being read.
    void file(std::size_t index, std::size_t count, const std::string& name);
    // Wipes the line, so that a message can be written in its place.
    void wipe();

private:
    std::FILE* to_;
    std::string program_;
    bool terminal_;
    bool shown_ = false;
};

// Whether `stream` is a terminal.
bool isTerminal(std::FILE* stream);

}  // namespace pemvora::tools
