/*
 * Turns a command's words into calls of the handlers registered for its options and arguments, and
 * answers help, version and usage errors itself. The builder methods fill the option table and
 * each return the object, so registrations chain; parse() then goes through read(), which has
 * split() pair options with their values before a single handler runs. Problems travel as text,
 * the empty text meaning success, and only parse() and refuse() print and choose exit codes.
 * Handlers write straight into the caller's variables, so registration must be finished before
 * reading, and whatever they capture must still be alive then.
 */
#include "platform/command_line.h"
#include "platform/duration_text.h"
#include "platform/number_text.h"
#include "platform/text_ops.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

namespace pemvora::platform {

// from_chars skips no spaces and takes no leading '+', and the end check turns down trailing
// characters. After false, `value` is not to be used: "7x" has already stored 7, while an
// overflowing number leaves it as it was.
bool parseInt(std::string_view text, int& value) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

// Both bounds are inclusive, and `seconds` is written only on success, so a default held by the
// caller survives a refused value.
std::string takeDuration(std::string_view option, std::string_view value, double minSeconds,
                         double maxSeconds, double& seconds) {
    DurationError error;
    const std::optional<double> read = parseDuration(value, error);
    if (!read) {
        return std::string(option) + " needs a duration such as " + kDurationExamples + ", not " +
               quotedValue(value);
    }
    if (*read < minSeconds) {
        return std::string(option) + " needs a duration of at least " + doubleToText(minSeconds) +
               " s, not " + quotedValue(value);
    }
    if (*read > maxSeconds) {
        return std::string(option) + " needs a duration of at most " + doubleToText(maxSeconds) +
               " s, not " + quotedValue(value);
    }
    seconds = *read;
    return {};
}

std::string versionLine(std::string_view program) {
    return std::string(program) + " " PEMVORA_VERSION;
}

namespace {

// A local static is constructed on first use, so a watcher can be set even during static
// initialisation; the reference lets the setter replace it in place.
std::function<void(const CommandLine&)>& parseWatcher() {
    static std::function<void(const CommandLine&)> watcher;
    return watcher;
}

}  // namespace

void CommandLine::watchParsing(std::function<void(const CommandLine&)> watcher) {
    parseWatcher() = std::move(watcher);
}

std::vector<CommandLine::Listed> CommandLine::listed() const {
    std::vector<Listed> table;
    table.reserve(options_.size());
    for (const Option& option : options_) {
        table.push_back({option.name, option.shortName, option.takesValue});
    }
    return table;
}

CommandLine::CommandLine(std::string program, std::string usage)
    : program_(std::move(program)), usage_(std::move(usage)) {}

CommandLine& CommandLine::flag(std::string_view name, char shortName, std::function<void()> given) {
    options_.push_back({std::string(name), shortName, false, std::move(given), {}});
    return *this;
}

CommandLine& CommandLine::option(std::string_view name, char shortName, TakeValue take) {
    options_.push_back({std::string(name), shortName, true, {}, std::move(take)});
    return *this;
}

CommandLine& CommandLine::repeatable(std::string_view name, char shortName, TakeValue take) {
    options_.push_back({std::string(name), shortName, true, {}, std::move(take), true});
    return *this;
}

CommandLine& CommandLine::arguments(TakeValue take) {
    arguments_ = std::move(take);
    return *this;
}

CommandLine& CommandLine::check(std::function<std::string()> whole) {
    checks_.push_back(std::move(whole));
    return *this;
}

// The pointer leads into `options_`, so adding an option afterwards may leave it dangling. If two
// entries share a name, the first one added wins.
const CommandLine::Option* CommandLine::findLong(std::string_view name) const {
    const auto found = std::find_if(options_.begin(), options_.end(),
                                    [name](const Option& o) { return o.name == name; });
    return found == options_.end() ? nullptr : &*found;
}

const CommandLine::Option* CommandLine::findShort(char name) const {
    const auto found = std::find_if(options_.begin(), options_.end(),
                                    [name](const Option& o) { return o.shortName == name; });
    return found == options_.end() ? nullptr : &*found;
}

std::string CommandLine::split(std::span<const std::string> args, std::vector<Given>& words,
                               Request& request) const {
    // Only the first problem is kept, but scanning goes on, so that a --help later in the line is
    // still found.
    std::string problem;
    const auto note = [&problem](std::string text) {
        if (problem.empty()) {
            problem = std::move(text);
        }
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The empty word and "-" are too short to be options. A negative number such as "-3" is
        // read as a short option unless it follows "--".
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            words.push_back({nullptr, arg, {}});
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg[1] == '-') {
            // For "--port=3" `equals` is 6, so the name is the 4 characters from position 2;
            // without '=' the count is npos, which takes the rest. Only the first '=' splits, so a
            // value may contain more of them, and "--port=" gives an empty value.
            const std::size_t equals = arg.find('=');
            const std::string name =
                arg.substr(2, equals == std::string::npos ? equals : equals - 2);
            const std::string spelling = "--" + name;
            // Tested before the table, so an option registered under either name would never be
            // reached. When both are given, the last one decides.
            if (name == "help" || name == "version") {
                request = name == "help" ? Request::Help : Request::Version;
                continue;
            }
            const Option* option = findLong(name);
            if (option == nullptr) {
                note("unknown option " + quotedValue(spelling));
            } else if (!option->takesValue) {
                if (equals != std::string::npos) {
                    note(spelling + " takes no value");
                }
                words.push_back({option, {}, spelling});
            } else if (equals != std::string::npos) {
                words.push_back({option, arg.substr(equals + 1), spelling});
            } else if (i + 1 < args.size()) {
                // The next word is taken whatever it looks like: in "--port --help" the value is
                // "--help" and no help is requested.
                words.push_back({option, args[++i], spelling});
            } else {
                note("missing value after " + spelling);
            }
            continue;
        }
        // One or more short options: -r, -rs, -p 3, -p3, -rp3.
        for (std::size_t at = 1; at < arg.size(); ++at) {
            const char name = arg[at];
            const std::string spelling{'-', name};
            if (name == 'h' || name == 'V') {
                request = name == 'h' ? Request::Help : Request::Version;
                continue;
            }
            const Option* option = findShort(name);
            if (option == nullptr) {
                // "-platform" is one unknown word, not an unknown -p followed by more.
                note("unknown option " + quotedValue(at == 1 ? arg : spelling));
                break;
            }
            if (!option->takesValue) {
                words.push_back({option, {}, spelling});
                continue;
            }
            // The rest of the word is the value: "-rp3" gives the flag r, then p with "3". An '='
            // is not skipped here, so "-p=3" gives "=3".
            if (at + 1 < arg.size()) {
                words.push_back({option, arg.substr(at + 1), spelling});
            } else if (i + 1 < args.size()) {
                words.push_back({option, args[++i], spelling});
            } else {
                note("missing value after " + spelling);
            }
            break;
        }
    }
    return problem;
}

std::string CommandLine::read(std::span<const std::string> args, Request& request) const {
    request = Request::Run;
    std::vector<Given> words;
    std::string problem = split(args, words, request);
    // No handler has run up to here, so a malformed line or a help request leaves the caller's
    // variables untouched. From here on, a refused value does not undo what earlier handlers
    // stored.
    if (request != Request::Run || !problem.empty()) {
        return problem;
    }
    std::vector<const Option*> given;
    for (const Given& word : words) {
        if (word.option == nullptr) {
            if (!arguments_) {
                return "unexpected argument " + quotedValue(word.value);
            }
            if (std::string wrong = arguments_(word.value); !wrong.empty()) {
                return wrong;
            }
            continue;
        }
        // Compares table entries, not spellings, so "-p 3 --port 4" is refused too, with the
        // message naming "--port".
        if (!word.option->repeats &&
            std::find(given.begin(), given.end(), word.option) != given.end()) {
            return word.spelling + " was given twice";
        }
        given.push_back(word.option);
        if (!word.option->takesValue) {
            word.option->given();
        } else if (std::string wrong = word.option->take(word.value); !wrong.empty()) {
            return wrong;
        }
    }
    // Run in the order they were added, stopping at the first that fails, and after every handler,
    // so they can compare the values of several options.
    for (const auto& whole : checks_) {
        if (std::string wrong = whole(); !wrong.empty()) {
            return wrong;
        }
    }
    return {};
}

std::optional<int> CommandLine::parse(std::span<const std::string> args, std::FILE* out,
                                      std::FILE* err) const {
    if (parseWatcher()) {
        parseWatcher()(*this);
    }
    Request request = Request::Run;
    const std::string problem = read(args, request);
    // Tested before `problem`, so --help is answered with exit code 0 even beside an unknown
    // option.
    if (request == Request::Help) {
        std::fputs(usage_.c_str(), out);
        return 0;
    }
    if (request == Request::Version) {
        // Keeps the first word, "pemvora" from "pemvora log"; without a space, npos keeps the
        // whole name.
        const std::size_t space = program_.find(' ');
        std::fprintf(out, "%s\n", versionLine(program_.substr(0, space)).c_str());
        return 0;
    }
    if (!problem.empty()) {
        return refuse(err, problem);
    }
    return std::nullopt;
}

int CommandLine::refuse(std::FILE* err, std::string_view problem) const {
    // A string_view need not end in a null character, hence the explicit length for the problem
    // text.
    std::fprintf(err, "%s: %.*s\nTry '%s --help'.\n", program_.c_str(),
                 static_cast<int>(problem.size()), problem.data(), program_.c_str());
    std::fflush(err);
    return 2;
}

}  // namespace pemvora::platform
