#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The command lines of the programs: one GNU-style reader for every command, and the number
// arguments they take. Free of any toolkit and system call, so that every build of the
// programs shares it.
namespace pemvora::platform {

// A whole decimal number and nothing else ("7", "-3"; not "7x" or " 7").
bool parseInt(std::string_view text, int& value);

// The value of a duration option such as --for, read by parseDuration ("10", "2.5", "10s",
// "10min", "2h", "1h30min"): `seconds` from `minSeconds` to `maxSeconds`. Gives the empty text,
// or the problem of a usage error:
//   "--for needs a duration such as 10, 10s, 10min, 2h or 1h30min, not '10 parsecs'"
//   "--for needs a duration of at most 2000000 s, not '600h'"
//   "--every needs a duration of at least 0.01 s, not '0'"
std::string takeDuration(std::string_view option, std::string_view value, double minSeconds,
                         double maxSeconds, double& seconds);

// The lines of every command's usage that describe -h and -V.
inline constexpr const char* kHelpOptions =
    "  -h, --help    print this help and exit\n"
    "  -V, --version print the version and exit\n";

// What an option or an argument does with its value: the empty text, or what is wrong with it
// ("--port needs a port number from 1 to 20, not '0'").
using TakeValue = std::function<std::string(const std::string& value)>;

// The options and arguments of one command, read the GNU way:
//   --name VALUE, --name=VALUE, -n VALUE, -nVALUE; flags --flag and -f, short flags grouped
//   (-rs); "--" ends the options, so that every argument after it is an argument; "-" alone is
//   an argument (standard input, say).
//   -h/--help prints the usage on standard output; -V/--version prints the version.
// Each option may be given once, unless added as repeatable: a second value never silently
// replaces the first. A long
// option is never abbreviated, so that a new option never breaks a script's command line.
// A usage error is two lines on standard error, exit code 2:
//   pemvora log: unknown option '--window'
//   Try 'pemvora log --help'.
class CommandLine {
public:
    // `program` names the command in messages ("pemvora log"); `usage` is its --help text.
    CommandLine(std::string program, std::string usage);

    // --name, and -<shortName> unless it is 0: a switch without a value.
    CommandLine& flag(std::string_view name, char shortName, std::function<void()> given);
    // --name VALUE, and -<shortName> VALUE unless it is 0.
    CommandLine& option(std::string_view name, char shortName, TakeValue take);
    // The same, but it may be given again: each value is taken in turn ("--alarm A --alarm B").
    CommandLine& repeatable(std::string_view name, char shortName, TakeValue take);
    // The arguments that are no option, in order. Without it, the command takes none.
    CommandLine& arguments(TakeValue take);
    // A check of the whole line once every argument is taken ("--port or --device is
    // required"): the empty text or what is wrong.
    CommandLine& check(std::function<std::string()> whole);

    // Reads `args` (the words after the command's name). Returns nothing when the command is
    // to run; otherwise the exit code, after the usage or the version on `out` (0) or a usage
    // error on `err` (2).
    std::optional<int> parse(std::span<const std::string> args, std::FILE* out,
                             std::FILE* err) const;

    // A usage error found after the line was read (an MQTT password file that cannot be
    // read, say): the two lines on `err`; returns 2.
    int refuse(std::FILE* err, std::string_view problem) const;

    // The problem with `args`, or the empty text; --help and --version are found but not
    // answered. For tests and for callers that print on their own.
    enum class Request { Run, Help, Version };
    [[nodiscard]] std::string read(std::span<const std::string> args, Request& request) const;

    // One option of the table, as what lists the options (the help, the shell's completion)
    // must name it.
    struct Listed {
        std::string name;  // "port" for --port
        char shortName;    // 0: none
        bool takesValue;
    };
    // Every option in the order it was added; -h/--help and -V/--version, which every command
    // takes, are not among them.
    [[nodiscard]] std::vector<Listed> listed() const;
    // The --help text.
    [[nodiscard]] const std::string& usage() const { return usage_; }

    // Shows `watcher` each command line as parse() is about to read it, until it is set empty:
    // how a test holds the completion script and the help texts against the tables that the
    // commands really read. Set and cleared while no command runs on another thread.
    static void watchParsing(std::function<void(const CommandLine&)> watcher);

private:
    struct Option {
        std::string name;  // "port" for --port
        char shortName;    // 0: none
        bool takesValue;
        std::function<void()> given;
        TakeValue take;
        bool repeats = false;
    };
    struct Given {
        const Option* option;  // nullptr: an argument
        std::string value;
        std::string spelling;  // as written: "-p", "--port"
    };

    [[nodiscard]] const Option* findLong(std::string_view name) const;
    [[nodiscard]] const Option* findShort(char name) const;
    // Splits `args` into options with their values and arguments; --help and --version set
    // `request`. Returns the first problem, or the empty text.
    std::string split(std::span<const std::string> args, std::vector<Given>& words,
                      Request& request) const;

    std::string program_;
    std::string usage_;
    std::vector<Option> options_;
    TakeValue arguments_;
    std::vector<std::function<std::string()>> checks_;
};

// The version line every command prints for -V/--version: "pemvora 1.4.0".
std::string versionLine(std::string_view program);

}  // namespace pemvora::platform
