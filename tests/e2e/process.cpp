#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/serial_lock.h"

extern char** environ;

namespace pemvora::e2e {
namespace {

int decodeStatus(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return -1;
}

// A program killed while it holds a serial port leaves QSerialPort's lock file behind. A later
// open by the same user takes it over, but one by another user cannot, and is refused until
// the file goes (the installed copy's test runs as nobody, after these). So the locks of a
// child that ended by a signal are removed once it is reaped: those with its pid that no one
// holds.
void removeLocksLeftBy(pid_t pid) {
    namespace fs = std::filesystem;
    for (const std::string& folder :
         platform::serialLockFolders(fs::temp_directory_path().string())) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string path = it->path().string();
            if (!it->path().filename().string().starts_with("LCK..")) {
                continue;
            }
            const std::optional<platform::SerialLock> lock = platform::readSerialLock(path);
            if (lock && lock->pid == pid && !platform::serialLockHeld(path)) {
                std::error_code ignored;
                fs::remove(it->path(), ignored);
            }
        }
    }
}

}  // namespace

Process::Process(const std::filesystem::path& program, const std::vector<std::string>& args,
                 const std::filesystem::path& directory,
                 const std::vector<std::string>& environment) {
    static int counter = 0;
    const std::string tag = std::to_string(getpid()) + "-" + std::to_string(counter++);
    outPath_ = std::filesystem::temp_directory_path() / ("pemvora-e2e-" + tag + ".out");
    errPath_ = std::filesystem::temp_directory_path() / ("pemvora-e2e-" + tag + ".err");

    std::vector<std::string> argStrings{program.string()};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStrings) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    // The given entries replace the test's own of the same name: the C library's getenv takes
    // the first one it finds, so a second entry would go unseen.
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> envStrings(environment.begin(), environment.end());
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const bool replaced =
            std::any_of(environment.begin(), environment.end(),
                        [&](const std::string& given) { return nameOf(given) == nameOf(entry); });
        if (!replaced) {
            envStrings.push_back(entry);
        }
    }
    std::vector<char*> envp;
    for (auto& e : envStrings) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // The child starts in `directory`: change there around the spawn (tests are single-threaded
    // while they start children).
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(directory);
    const int rc =
        posix_spawn(&pid_, argStrings[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    std::filesystem::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        throw std::runtime_error("cannot start " + program.string());
    }
}

Process::~Process() {
    if (!status_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        removeLocksLeftBy(pid_);
    }
    std::error_code ignored;
    std::filesystem::remove(outPath_, ignored);
    std::filesystem::remove(errPath_, ignored);
}

std::optional<int> Process::wait(std::chrono::milliseconds timeout) {
    waitUntil([this] { return !running(); }, timeout);
    return status_;
}

bool Process::running() {
    if (status_) {
        return false;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = decodeStatus(status);
        if (WIFSIGNALED(status)) {
            removeLocksLeftBy(pid_);
        }
        return false;
    }
    return true;
}

void Process::signal(int signalNumber) const {
    if (!status_) {
        ::kill(pid_, signalNumber);
    }
}

std::string Process::output() const {
    return readFile(outPath_);
}
std::string Process::errors() const {
    return readFile(errPath_);
}

ScratchDirectory::ScratchDirectory() {
    std::random_device random;
    // A fresh name every time: a left-over folder of a crashed run is never reused.
    do {
        path_ = std::filesystem::temp_directory_path() /
                ("pemvora e2e 测试 " + std::to_string(random() % 1000000));
    } while (!std::filesystem::create_directory(path_));
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace pemvora::e2e
