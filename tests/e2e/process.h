#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pemvora::e2e {

// A child process of the test, with its standard output and error going to files.
class Process {
public:
    // Starts `program` with `args` in `directory`, with extra `environment` entries
    // ("NAME=value") on top of the test's own.
    Process(const std::filesystem::path& program, const std::vector<std::string>& args,
            const std::filesystem::path& directory,
            const std::vector<std::string>& environment = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // The exit code, or 128 + signal; nullopt when it has not ended within `timeout`.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    void signal(int signalNumber) const;
    [[nodiscard]] bool running();
    [[nodiscard]] pid_t pid() const { return pid_; }

    [[nodiscard]] std::string output() const;
    [[nodiscard]] std::string errors() const;

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::filesystem::path outPath_;
    std::filesystem::path errPath_;
};

// A fresh directory for one test, whose name has a space and Chinese characters in it.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// How many times longer than on an idle machine the tests wait for anything before they call it
// missing. The times the tests name are those of an idle machine; on one busy with a parallel
// build, under the sanitizers, a process's start or end and a wine program's stretch by ten and
// more. A wait ends as soon as its event comes, so only a failing check waits the longer.
inline constexpr int kBusyMachineFactor = 10;

// Waits until `ready` holds, checking every 20 ms; false when `timeout` (stretched by
// kBusyMachineFactor) passes first. Not for showing that something does not happen.
template <typename Predicate>
bool waitUntil(Predicate ready, std::chrono::milliseconds timeout);

std::string readFile(const std::filesystem::path& path);

}  // namespace pemvora::e2e

template <typename Predicate>
bool pemvora::e2e::waitUntil(Predicate ready, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout * kBusyMachineFactor;
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
