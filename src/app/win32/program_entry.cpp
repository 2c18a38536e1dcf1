#include <windows.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "app/monitor_run.h"
#include "app/run_plan.h"
#include "app/win32/layout_dump.h"
#include "app/win32/user_settings.h"
#include "app/win32/win32_binding.h"
#include "app/win32/window_view.h"
#include "platform/file_size_limit.h"
#include "platform/win32/event_loop.h"
#include "platform/win32/wide_text.h"

namespace pemvora::app::win32 {
namespace {

constexpr int kFatalExitCode = 255;
// A display that cannot be had is a failure of the user's environment, as for other programs.
constexpr int kNoDisplayExitCode = 1;
// How often --dump-layout-live writes: often enough for a test to follow a click at once.
constexpr UINT kLiveDumpPeriod = 200;

constexpr const char* kUsage =
    "usage: pemvora-meter [-h | --help | -V | --version | --dump-layout]\n"
    "\n"
    "The monitor window of the Pemvora voltage, current and power meter: pick the port number,\n"
    "press 打开串口, and the readings, the elapsed-time clock with Wh and Ah, and the chart run;\n"
    "tick 保存记录数据为 to append one line a second to the daily log QUMA<year><month><day>.csv\n"
    "(its tooltip names the file).\n"
    "\n"
    "Settings come from %APPDATA%\\pemvora\\pemvora.conf, read once at start: reconnect=true in\n"
    "its [port] section tries a failed or lost port again every 2 s.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "  -V, --version  print the version and exit\n"
    "  --dump-layout  build the window, print every control as the system holds it (id, class,\n"
    "                 rectangle, visibility, tab stop, font, check state, focus, text, tip;\n"
    "                 topmost first) and exit\n"
    "  --dump-layout-at-close FILE\n"
    "                 write the same into FILE when the window closes\n"
    "  --dump-layout-live FILE\n"
    "                 write the same into FILE at start and every 0.2 s while the window is\n"
    "                 open, each time whole\n";

// What the user asked for on the command line beside the window itself.
struct Dumps {
    bool now = false;
    std::string atClose;
    std::string live;
};

int run(const Dumps& dumps) {
    platform::win32::EventLoop loop;
    Win32Binding binding(loop);
    std::vector<std::string> warnings;
    RunPlan plan = planFromSettingsFile(userSettingsPath(), warnings);
    for (const std::string& warning : warnings) {
        std::fprintf(stderr, "pemvora-meter: %s\n", warning.c_str());
    }
    MonitorRun monitorRun(binding, std::move(plan));
    WindowView view;
    monitorRun.start(&view);
    if (!dumps.atClose.empty()) {
        view.setBeforeClose(
            [&view, &dumps] { replaceFile(dumps.atClose, dumpLayout(view.window().handle())); });
    }
    if (!dumps.live.empty()) {
        dumpLayoutEvery(view.window().handle(), dumps.live, kLiveDumpPeriod);
    }
    int status = 0;
    if (dumps.now) {
        std::fputs(dumpLayout(view.window().handle()).c_str(), stdout);
        std::fflush(stdout);
        monitorRun.shutDown();
    } else {
        status = MainWindow::runMessageLoop(view.window());
    }
    monitorRun.exit();
    return status;
}

}  // namespace

int programEntry(const std::vector<std::string>& args) {
    // The daily log may meet a file-size limit: its write then fails and the line is lost.
    platform::ignoreFileSizeLimitSignal();
    Dumps dumps;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "-V" || arg == "--version") {
            std::printf("pemvora-meter %s\n", PEMVORA_VERSION);
            return 0;
        }
        if (arg == "--dump-layout") {
            dumps.now = true;
            continue;
        }
        if (arg == "--dump-layout-at-close" && i + 1 < args.size()) {
            dumps.atClose = args[++i];
            continue;
        }
        if (arg == "--dump-layout-live" && i + 1 < args.size()) {
            dumps.live = args[++i];
            continue;
        }
        std::fprintf(stderr, "pemvora-meter: unknown option %s\n%s", arg.c_str(), kUsage);
        return 2;
    }
    try {
        return run(dumps);
    } catch (const NoDisplayError& error) {
        std::fprintf(stderr, "pemvora-meter: %s\n", error.what());
        return kNoDisplayExitCode;
    } catch (const std::bad_alloc&) {
        std::fputs("pemvora-meter: out of memory at start-up\n", stderr);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pemvora-meter: %s\n", error.what());
    }
    return kFatalExitCode;
}

}  // namespace pemvora::app::win32
