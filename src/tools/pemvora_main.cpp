#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_size_limit.h"
#include "tools/click_point_command.h"
#include "tools/decode_command.h"
#include "tools/export_command.h"
#ifdef PEMVORA_QT_TOOLS
#include "tools/log_command.h"
#include "tools/plot_command.h"
#include "tools/screenshot_command.h"
#endif
#include "tools/sim_command.h"

namespace {

constexpr const char* kUsage =
    "usage: pemvora COMMAND [ARGS]\n"
    "\n"
    "Tools for the Pemvora voltage, current and power meter.\n"
    "\n"
    "commands:\n"
    "  decode [FILE]   print the readings of a captured raw byte stream\n"
#ifdef PEMVORA_QT_TOOLS
    "  log --port N | --device PATH [--record] [--stopwatch] [--reconnect]\n"
    "      [--log-dir DIR] [--summary FILE] [--for SECONDS] [--mqtt URL ...]\n"
    "                  the monitor without a window: open port N, log the readings,\n"
    "                  publish them to an MQTT broker\n"
#endif
    "  sim --port N    a virtual meter on a pseudo-terminal, found as port N\n"
#ifdef PEMVORA_QT_TOOLS
    "  plot FILE...    a picture of daily logs (PNG or SVG)\n"
#endif
    "  export FILE...  daily logs as UTF-8 CSV with dated times\n"
#ifdef PEMVORA_QT_TOOLS
    "  screenshot FILE save a picture of the X display as PNG\n"
#endif
    "  click-point CONTROL\n"
    "                  where to click a control of the window, for scripts\n"
    "\n"
    "'pemvora COMMAND --help' tells more about a command; 'pemvora --version' prints the\n"
    "version. Each option of a command may be given once; a usage error exits with 2.\n";

}  // namespace

int main(int argc, char** argv) {
    // The daily log and a redirected output may meet a file-size limit: such a write then
    // fails, and is reported, instead of ending the process.
    pemvora::platform::ignoreFileSizeLimitSignal();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string& command = args[0];
    const std::span<const std::string> rest(args.data() + 1, args.size() - 1);
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "--version") {
        std::puts("pemvora " PEMVORA_VERSION);
        return 0;
    }
    if (command == "decode") {
        return pemvora::tools::runDecode(rest, stdout, stderr);
    }
#ifdef PEMVORA_QT_TOOLS
    if (command == "log") {
        return pemvora::tools::runLog(rest, stdout, stderr);
    }
#endif
    if (command == "click-point") {
        return pemvora::tools::runClickPoint(rest, stdout, stderr);
    }
    if (command == "sim") {
        return pemvora::tools::runSim(rest, stdout, stderr);
    }
    if (command == "export") {
        return pemvora::tools::runExport(rest, stdout, stderr);
    }
#ifdef PEMVORA_QT_TOOLS
    if (command == "plot") {
        return pemvora::tools::runPlot(rest, stdout, stderr);
    }
#endif
#ifdef PEMVORA_QT_TOOLS
    if (command == "screenshot") {
        return pemvora::tools::runScreenshot(rest, stdout, stderr);
    }
#endif
    std::fprintf(stderr, "pemvora: unknown command '%s'\n\n%s", command.c_str(), kUsage);
    return 2;
}
