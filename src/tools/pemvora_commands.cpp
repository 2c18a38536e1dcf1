/*
 * Takes the first word of the command line, looks it up in a table of commands and runs the
 * function found there on the remaining words, whose result becomes the exit code. Help, version
 * and misuse of the first word are dealt with before any command runs. Preprocessor switches
 * choose the table's entries and the matching parts of the usage text separately, so a change to
 * one needs the same change in the other.
 */
#include "tools/pemvora_commands.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "tools/decode_command.h"
#include "tools/export_command.h"
#if defined(PEMVORA_QT_TOOLS) || defined(PEMVORA_WIN32_TOOLS)
#include "tools/log_command.h"
#endif
#ifdef PEMVORA_QT_TOOLS
#include "tools/plot_command.h"
#include "tools/screenshot_command.h"
#include "tools/system_ports.h"
#endif
#include "platform/text_ops.h"
#ifndef PEMVORA_WIN32_TOOLS
#include "tools/click_point_command.h"
#include "tools/sim_command.h"
#endif

namespace pemvora::tools {

using platform::versionLine;

namespace {

// Adjacent literals join into one string, which lets an #ifdef drop whole lines. `log` is
// described in two blocks: the Qt one lists the MQTT options, the Win32 one does not.
constexpr const char* kUsage =
    "usage: pemvora COMMAND [OPTION]... [ARG]...\n"
    "\n"
    "Tools for the Pemvora voltage, current and power meter.\n"
    "\n"
    "commands:\n"
#ifdef PEMVORA_WIN32_TOOLS
    "  decode [FILE | COMn]\n"
    "                  print the readings of a captured raw byte stream, or of port n\n"
    "  log -p N | -d NAME [--record] [--stopwatch] [--reconnect]\n"
    "      [--log-dir DIR] [--summary FILE] [--for DURATION] [--resume]\n"
    "      [--start-when COND] [--stop-when COND [--keep-logging]] [--settings FILE]\n"
    "      [--alarm RULE]... [--alarm-exec PROGRAM [--alarm-arg ARG]...]\n"
    "                  the monitor without a window: open port N, log the readings,\n"
    "                  start and stop the clock on a reading (a battery's cut-off),\n"
    "                  raise alarms on them\n"
#else
    "  decode [FILE]   print the readings of a captured raw byte stream\n"
#endif
#ifdef PEMVORA_QT_TOOLS
    "  log -p N | -d PATH [--record] [--stopwatch] [--reconnect]\n"
    "      [--log-dir DIR] [--summary FILE] [--for DURATION] [--resume]\n"
    "      [--start-when COND] [--stop-when COND [--keep-logging]] [--settings FILE]\n"
    "      [--alarm RULE]... [--alarm-exec PROGRAM [--alarm-arg ARG]...]\n"
    "      [--mqtt URL [--mqtt-id ID] [--no-discovery] [--discovery-prefix P]\n"
    "       [--mqtt-cafile FILE] [--mqtt-password-file FILE]]\n"
    "                  the monitor without a window: open port N, log the readings,\n"
    "                  start and stop the clock on a reading (a battery's cut-off),\n"
    "                  raise alarms on them, publish them to an MQTT broker\n"
#endif
#ifndef PEMVORA_WIN32_TOOLS
    "  sim -p N        a virtual meter on a pseudo-terminal, found as port N\n"
#endif
#ifdef PEMVORA_QT_TOOLS
    "  plot FILE...    a picture of daily logs (PNG, SVG or PDF)\n"
    "  ports [--json]  the serial ports as the monitor numbers them: device, what stands\n"
    "                  behind it, in use and by whom, whether you may open it\n"
#endif
    "  export FILE...  daily logs as UTF-8 CSV with dated times\n"
#ifdef PEMVORA_QT_TOOLS
    "  screenshot FILE save a picture of the X display as PNG\n"
#endif
#ifndef PEMVORA_WIN32_TOOLS
    "  click-point CONTROL\n"
    "                  where to click a control of the window, for scripts\n"
#endif
    "\n"
    "  -h, --help      print this help and exit ('pemvora help COMMAND' or\n"
    "                  'pemvora COMMAND --help': a command's own)\n"
    "  -V, --version   print the version and exit\n"
    "\n"
    "Options take their value as --port 3, --port=3, -p 3 or -p3; '--' ends the options.\n"
    "Each option of a command may be given once; a usage error exits with 2.\n";

using Command = int (*)(std::span<const std::string>, std::FILE*, std::FILE*);

#ifndef PEMVORA_WIN32_TOOLS
// An entry of the table has to be a function of exactly the type Command, so this one hands its
// three arguments on to runSim.
int runSimHere(std::span<const std::string> args, std::FILE* out, std::FILE* err) {
    return runSim(args, out, err);
}
#endif

// The name is what the user types, and points to a literal that lives as long as the program.
struct NamedCommand {
    const char* name;
    Command run;
};

// The order here is the order in which commandNames() returns the names. An entry needs the same
// build condition as the include that declares its function.
constexpr NamedCommand kCommands[] = {
    {"decode", runDecode},
#ifdef PEMVORA_QT_TOOLS
    {"log", runLog},           {"plot", runPlot},
    {"ports", runSystemPorts}, {"screenshot", runScreenshot},
#endif
#ifdef PEMVORA_WIN32_TOOLS
    {"log", runLog},
#else
    {"sim", runSimHere},
    {"click-point", runClickPoint},
#endif
    {"export", runExport},
};

// Compares whole names, case included, so an abbreviation such as "exp" finds nothing. Callers
// must test for nullptr before they call the result.
Command findCommand(const std::string& name) {
    for (const NamedCommand& command : kCommands) {
        if (name == command.name) {
            return command.run;
        }
    }
    return nullptr;
}

// Writes to `err`, which leaves `out` to the results of commands, and returns the 2 that the usage
// text promises for a usage error.
int refuse(std::FILE* err, const std::string& problem) {
    std::fprintf(err, "pemvora: %s\nTry 'pemvora --help'.\n", problem.c_str());
    return 2;
}

}  // namespace

std::vector<std::string> commandNames() {
    std::vector<std::string> names;
    for (const NamedCommand& command : kCommands) {
        names.emplace_back(command.name);
    }
    return names;
}

int runPemvora(std::span<const std::string> args, std::FILE* out, std::FILE* err) {
    if (args.empty()) {
        return refuse(err, "missing COMMAND");
    }
    const std::string& word = args[0];
    // "help" counts here only when it stands alone; with more words it goes on to the branch
    // below. After --help or -h, further words are ignored.
    if (word == "--help" || word == "-h" || (word == "help" && args.size() == 1)) {
        std::fputs(kUsage, out);
        return 0;
    }
    if (word == "--version" || word == "-V") {
        std::fprintf(out, "%s\n", versionLine("pemvora").c_str());
        return 0;
    }
    // "pemvora help log" is "pemvora log --help".
    if (word == "help") {
        // args[1] exists, since "help" without a second word has returned above. An unknown
        // command is reported ahead of surplus words: "help foo bar" complains about foo.
        const Command command = findCommand(args[1]);
        if (command == nullptr || args.size() > 2) {
            return refuse(err, command == nullptr
                                   ? "unknown command " + platform::quotedValue(args[1])
                                   : "help takes one COMMAND");
        }
        // The span passed on only refers to this vector, which therefore has to live until the
        // command returns.
        const std::vector<std::string> help{"--help"};
        return command(help, out, err);
    }
    // A lone "-" is not taken for an option; it goes on to the lookup and is refused as an unknown
    // command.
    if (word.size() > 1 && word[0] == '-') {
        return refuse(err, "unknown option " + platform::quotedValue(word));
    }
    const Command command = findCommand(word);
    if (command == nullptr) {
        return refuse(err, "unknown command " + platform::quotedValue(word));
    }
    // The size cannot wrap below zero, because empty `args` returned at the top. "log -p 3" passes
    // on "-p" and "3"; a command without arguments gets an empty span.
    return command(std::span<const std::string>(args.data() + 1, args.size() - 1), out, err);
}

}  // namespace pemvora::tools
