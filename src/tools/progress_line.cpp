#include "tools/progress_line.h"

#include <unistd.h>

#include <filesystem>
#include <utility>

namespace pemvora::tools {
namespace {

// Back to the line's start, then erase to its end.
constexpr const char* kWipe = "\r\033[K";
// Bytes of a file's name shown at most.
constexpr std::size_t kLongestName = 40;

}  // namespace

ProgressLine::ProgressLine(std::FILE* to, std::string program, bool terminal)
    : to_(to), program_(std::move(program)), terminal_(terminal) {}

ProgressLine::~ProgressLine() {
    wipe();
}

void ProgressLine::file(std::size_t index, std::size_t count, const std::string& name) {
    if (!terminal_ || count <= kFewFiles) {
        return;
    }
    // The file's own name, cut, so that the line never wraps on a terminal 80 wide: a wrapped
    // line would not be written over.
    std::string shown = std::filesystem::path(name).filename().string();
    if (shown.size() > kLongestName) {
        shown = shown.substr(0, kLongestName - 3) + "...";
    }
    std::fprintf(to_, "%s%s: file %zu of %zu: %s", kWipe, program_.c_str(), index + 1, count,
                 shown.c_str());
    std::fflush(to_);
    shown_ = true;
}

void ProgressLine::wipe() {
    if (shown_) {
        std::fputs(kWipe, to_);
        std::fflush(to_);
        shown_ = false;
    }
}

bool isTerminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) != 0;
}

}  // namespace pemvora::tools
