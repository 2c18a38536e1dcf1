// What lists the options of `pemvora` (the bash completion, each command's --help, the
// program's own --help) held against the option tables the commands really read, so that a new
// option or scenario cannot be left out of any of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/testing/temp_directory.h"
#include "tools/meter_scenario.h"
#include "tools/pemvora_commands.h"

namespace pemvora::tools {
namespace {

using Table = std::vector<platform::CommandLine::Listed>;

// What `pemvora ARGS` prints on standard output.
std::string outputOf(const std::vector<std::string>& args) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::tmpfile(), &std::fclose);
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> err(std::tmpfile(), &std::fclose);
    runPemvora(args, out.get(), err.get());
    std::rewind(out.get());
    std::string text;
    for (int c = std::fgetc(out.get()); c != EOF; c = std::fgetc(out.get())) {
        text += static_cast<char>(c);
    }
    return text;
}

// The option table and the usage of each command, as the command builds them to read its
// `--help`.
struct Command {
    Table table;
    std::string usage;
};

std::map<std::string, Command> commands() {
    std::map<std::string, Command> found;
    for (const std::string& name : commandNames()) {
        Command command;
        platform::CommandLine::watchParsing([&command](const platform::CommandLine& line) {
            command.table = line.listed();
            command.usage = line.usage();
        });
        const std::string help = outputOf({name, "--help"});
        platform::CommandLine::watchParsing({});
        EXPECT_EQ(help, command.usage) << name << " read no command line of its own";
        found[name] = command;
    }
    return found;
}

std::set<std::string> words(const std::string& text) {
    std::istringstream lines(text);
    std::set<std::string> all;
    for (std::string word; std::getline(lines, word);) {
        all.insert(word);
    }
    return all;
}

// The bash completion script, sourced in a scratch folder (no file there to complete).
class Completion {
public:
    Completion() {
        std::ofstream(dir_.path("complete.sh")) << "source \"$1\"; shift\n"
                                                   "COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1))\n"
                                                   "_pemvora\n"
                                                   "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
    }

    // What it offers for `pemvora WORDS...`, the last word being the one completed.
    std::set<std::string> offers(const std::vector<std::string>& completed) const {
        // A program that is not there: no port numbers from a `pemvora ports` of the machine.
        std::string command = "cd " + quoted(dir_.root().string()) + " && bash complete.sh " +
                              quoted(PEMVORA_COMPLETION_SCRIPT) + " " +
                              quoted(dir_.path("none/pemvora"));
        for (const std::string& word : completed) {
            command += " " + quoted(word);
        }
        std::FILE* pipe = ::popen(command.c_str(), "r");
        std::string text;
        for (int c = std::fgetc(pipe); c != EOF; c = std::fgetc(pipe)) {
            text += static_cast<char>(c);
        }
        EXPECT_EQ(::pclose(pipe), 0) << command;
        std::set<std::string> offered = words(text);
        offered.erase("");
        return offered;
    }

private:
    static std::string quoted(const std::string& word) {
        std::string text = "'";
        for (const char c : word) {
            text += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        return text + "'";
    }

    testing::TempDirectory dir_{"pemvora-completion-"};
};

// Every spelling of the table's options: "--port" and "-p".
std::set<std::string> longSpellings(const Table& table) {
    std::set<std::string> spellings{"--help", "--version"};
    for (const auto& option : table) {
        spellings.insert("--" + option.name);
    }
    return spellings;
}

TEST(OptionTablesTest, TheCompletionOffersEveryCommandAndEveryOptionOfEach) {
    const Completion completion;
    std::set<std::string> names;
    for (const std::string& name : commandNames()) {
        names.insert(name);
    }
    EXPECT_EQ(completion.offers({"help", ""}), names);
    names.insert({"help", "--help", "--version"});
    EXPECT_EQ(completion.offers({""}), names);

    for (const auto& [name, command] : commands()) {
        SCOPED_TRACE("pemvora " + name);
        EXPECT_EQ(completion.offers({name, "--"}), longSpellings(command.table));
        for (const auto& option : command.table) {
            std::vector<std::string> spellings{"--" + option.name};
            if (option.shortName != 0) {
                spellings.push_back(std::string{'-', option.shortName});
            }
            for (const std::string& spelling : spellings) {
                // After an option that takes a value the next word is its value, never another
                // option; after a flag it may be one.
                const std::set<std::string> next = completion.offers({name, spelling, "--"});
                EXPECT_EQ(next.empty(), option.takesValue) << spelling;
            }
        }
    }
}

TEST(OptionTablesTest, TheCompletionAndTheHelpOfSimNameEveryScenario) {
    const Completion completion;
    std::set<std::string> names;
    for (const NamedScenario& scenario : kScenarios) {
        names.insert(scenario.name);
    }
    EXPECT_EQ(completion.offers({"sim", "--scenario", ""}), names);
    EXPECT_EQ(completion.offers({"sim", "--scenario", "=", ""}), names);
    const std::string help = outputOf({"sim", "--help"});
    for (const std::string& name : names) {
        EXPECT_NE(help.find("\n  " + name + " "), std::string::npos) << name;
    }
}

// Whether `text` names `spelling` as a word of its own: "--for" in "[--for SECONDS]", not in
// "--format".
bool names(const std::string& text, const std::string& spelling) {
    const std::regex word("(^|[\\s\\[|(,])" + spelling + "([\\s\\]|)=,]|$)");
    return std::regex_search(text, word);
}

TEST(OptionTablesTest, EachCommandsHelpDescribesEveryOption) {
    for (const auto& [name, command] : commands()) {
        SCOPED_TRACE("pemvora " + name);
        for (const auto& option : command.table) {
            const std::string spelling = "--" + option.name;
            // The synopsis and a line of its own, with the short form beside the long one.
            const std::string described =
                option.shortName != 0 ? std::string("\n  -") + option.shortName + ", " + spelling
                                      : "\n  " + spelling;
            EXPECT_NE(command.usage.find(described), std::string::npos) << spelling;
            const std::string synopsis = command.usage.substr(0, command.usage.find("\n\n"));
            EXPECT_TRUE(
                names(synopsis, spelling) ||
                (option.shortName != 0 && names(synopsis, std::string{'-', option.shortName})))
                << spelling << " is not in the synopsis:\n"
                << synopsis;
        }
    }
}

// The entry of `name` in the program's help: its synopsis, the command's line and the lines
// that go on with it, up to the description ("  log -p N ... [--for SECONDS]").
std::string entryOf(const std::string& help, const std::string& name) {
    const std::size_t start = help.find("\n  " + name + " ");
    if (start == std::string::npos) {
        return {};
    }
    std::istringstream lines(help.substr(start + 1));
    std::string entry;
    std::getline(lines, entry);
    // The description follows after two spaces at least, on the line or below it.
    entry = entry.substr(0, entry.find("   ", 2));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos || indent < 4 || indent >= 10) {
            break;
        }
        entry += "\n" + line;
    }
    return entry;
}

TEST(OptionTablesTest, TheProgramsHelpNamesOnlyRealOptionsAndAllOfAnEntryThatListsThem) {
    const std::string help = outputOf({"--help"});
    const std::regex spelled("(^|[\\s\\[|])(--[a-z][a-z-]*|-[a-zA-Z])\\b");
    for (const auto& [name, command] : commands()) {
        SCOPED_TRACE("pemvora " + name);
        const std::string entry = entryOf(help, name);
        ASSERT_FALSE(entry.empty()) << "no entry in:\n" << help;
        // Every option it names is the command's.
        std::set<std::string> named;
        for (auto match = std::sregex_iterator(entry.begin(), entry.end(), spelled);
             match != std::sregex_iterator(); ++match) {
            named.insert((*match)[2]);
        }
        for (const std::string& spelling : named) {
            const bool real = std::any_of(
                command.table.begin(), command.table.end(), [&spelling](const auto& option) {
                    return spelling == "--" + option.name ||
                           (option.shortName != 0 &&
                            spelling == std::string{'-', option.shortName});
                });
            EXPECT_TRUE(real) << spelling << " in:\n" << entry;
        }
        // An entry that lists optional options ("[--record]") lists every one; one that lists
        // none ("sim -p N") is a reminder of what the command is for.
        if (entry.find("[-") == std::string::npos) {
            continue;
        }
        for (const auto& option : command.table) {
            EXPECT_TRUE(names(entry, "--" + option.name) ||
                        (option.shortName != 0 && names(entry, std::string{'-', option.shortName})))
                << "--" << option.name << " is not in:\n"
                << entry;
        }
    }
}

}  // namespace
}  // namespace pemvora::tools
