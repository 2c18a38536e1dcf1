/*
 * Starts a program with posix_spawnp and follows it by its pid until its end is known. startChild
 * builds the arguments and the environment as strings, lends pointers to them to the spawn call
 * and wraps the new pid in a PosixChild. Only poll collects the exit, so a caller has to keep
 * polling, or an ended child stays a zombie. Once poll has recorded an end, the pid may pass to
 * another process, which is why askToEnd and forceToEnd then send nothing.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/number_text.h"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX leaves it undeclared

namespace pemvora::platform {
namespace {

class PosixChild final : public ChildProcess {
public:
    explicit PosixChild(pid_t pid) : pid_(pid) {}

    // The first end seen is kept and returned from then on: after the child is reaped, a second
    // waitpid would fail or could meet another child given the same pid.
    std::optional<ChildExit> poll() override {
        if (exit_) {
            return exit_;
        }
        int status = 0;
        pid_t got = 0;
        do {
            got = ::waitpid(pid_, &status, WNOHANG);
        } while (got < 0 && errno == EINTR);
        if (got == 0) {
            return std::nullopt;
        }
        if (got < 0) {
            // Reaped elsewhere (a SIGCHLD ignored): its end is known, its status not.
            exit_ = ChildExit{.signalled = false, .code = -1};
        } else if (WIFSIGNALED(status)) {
            exit_ = ChildExit{.signalled = true, .code = WTERMSIG(status)};
        } else {
            exit_ = ChildExit{.signalled = false, .code = WEXITSTATUS(status)};
        }
        return exit_;
    }

    void askToEnd() override {
        if (!exit_) {
            ::kill(pid_, SIGTERM);
        }
    }

    void forceToEnd() override {
        if (!exit_) {
            ::kill(pid_, SIGKILL);
        }
    }

private:
    pid_t pid_;
    std::optional<ChildExit> exit_;
};

// The monitor's environment less the names set or removed, then the ones set.
std::vector<std::string> environmentOf(const ChildCommand& command) {
    // Inherited entries are filtered before the new ones are added, so that a set name replaces
    // the old one: PATH=/a inherited and PATH set to /b leaves just PATH=/b. A name both set and
    // removed is still passed.
    std::vector<std::string> entries;
    const auto named = [&command](std::string_view entry) {
        const std::string_view name = entry.substr(0, entry.find('='));
        return std::any_of(command.environment.begin(), command.environment.end(),
                           [name](const auto& set) { return set.first == name; }) ||
               std::find(command.removed.begin(), command.removed.end(), name) !=
                   command.removed.end();
    };
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (!named(*entry)) {
            entries.emplace_back(*entry);
        }
    }
    for (const auto& [name, value] : command.environment) {
        entries.push_back(name);
        entries.back().append("=").append(value);
    }
    return entries;
}

// The pointers lead into the strings themselves, so `words` must stay alive and unchanged until
// the spawn call returns. The null at the end marks where the list stops.
std::vector<char*> pointersTo(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    pointers.reserve(words.size() + 1);
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

std::string ChildExit::text() const {
    if (signalled) {
        return "was ended by signal " + intToText(code);
    }
    // poll records -1 when the status was lost, so there is no number to tell.
    if (code < 0) {
        return "ended";
    }
    return "exited with status " + intToText(code);
}

std::unique_ptr<ChildProcess> startChild(const ChildCommand& command, std::string& error) {
    std::vector<std::string> argv{command.program};
    argv.insert(argv.end(), command.arguments.begin(), command.arguments.end());
    std::vector<std::string> envp = environmentOf(command);
    std::vector<char*> argPointers = pointersTo(argv);
    std::vector<char*> envPointers = pointersTo(envp);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    // A child that reads its input meets end of file at once instead of taking the monitor's
    // input.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The monitor blocks its stop signals for a thread of their own: the child starts with none
    // blocked and each at its default.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD}) {
        sigaddset(&defaults, signal);
    }
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without these flags the mask and the defaults set above would be ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int failed = ::posix_spawnp(&pid, command.program.c_str(), &actions, &attributes,
                                      argPointers.data(), envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawnp returns the error number itself, so the reason is taken from there and not from
    // errno.
    if (failed != 0) {
        error = std::strerror(failed);
        return nullptr;
    }
    return std::make_unique<PosixChild>(pid);
}

}  // namespace pemvora::platform
