#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A program the monitor runs on its own (an alarm's), without a shell: its arguments are words
// of their own, and what the monitor tells it goes into its environment, never into a command
// line.
namespace pemvora::platform {

// How a child ended.
struct ChildExit {
    bool signalled = false;  // ended by a signal; else exited
    int code = 0;            // the exit status, or the signal's number

    // "exited with status 3", "was ended by signal 15".
    [[nodiscard]] std::string text() const;
};

// A running child; destroying it leaves the child to itself (it is still reaped by the system's
// init once it ends), so end() it first.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    virtual ~ChildProcess() = default;

    // How it ended, once it has, without waiting; nullopt while it runs. Once it gave an exit it
    // gives the same again.
    virtual std::optional<ChildExit> poll() = 0;
    // Asks it to end (SIGTERM), then makes it (SIGKILL); on Windows, which has no request a
    // program must heed, both are TerminateProcess (exit status 1).
    virtual void askToEnd() = 0;
    virtual void forceToEnd() = 0;
};

// What a child is started with: the program (looked up in PATH when it names no folder), its
// arguments after its name, and the variables set in its environment over the monitor's own;
// `removed` are left out of it (a password the monitor was given).
struct ChildCommand {
    std::string program;
    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> environment;
    std::vector<std::string> removed;
};

// Starts a child with the standard input from the null device, the monitor's standard output
// and error, and the signals as a fresh program has them; gives nullptr and sets `error`
// ("No such file or directory") when it cannot start.
std::unique_ptr<ChildProcess> startChild(const ChildCommand& command, std::string& error);

// Starts children for the monitor; the tests hand in fakes.
class ChildStarter {
public:
    ChildStarter() = default;
    ChildStarter(const ChildStarter&) = delete;
    ChildStarter& operator=(const ChildStarter&) = delete;
    virtual ~ChildStarter() = default;
    virtual std::unique_ptr<ChildProcess> start(const ChildCommand& command,
                                                std::string& error) = 0;
};

// The system's: startChild().
class SystemChildStarter final : public ChildStarter {
public:
    std::unique_ptr<ChildProcess> start(const ChildCommand& command, std::string& error) override {
        return startChild(command, error);
    }
};

}  // namespace pemvora::platform
