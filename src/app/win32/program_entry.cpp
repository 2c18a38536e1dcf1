#include <windows.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/monitor_run.h"
#include "app/run_plan.h"
#include "app/win32/layout_dump.h"
#include "app/win32/user_settings.h"
#include "app/win32/win32_binding.h"
#include "app/win32/window_view.h"
#include "platform/command_line.h"
#include "platform/file_size_limit.h"
#include "platform/text_ops.h"
#include "platform/win32/chart_widget.h"
#include "platform/win32/event_loop.h"
#include "platform/win32/wide_text.h"

namespace pemvora::app::win32 {
namespace {

// The exit status when run() throws a std::exception other than NoDisplayError, running out of
// memory included.
constexpr int kFatalExitCode = 255;
// A display that cannot be had is a failure of the user's environment, as for other programs.
constexpr int kNoDisplayExitCode = 1;
// How often --dump-layout-live writes: often enough for a test to follow a click at once.
constexpr UINT kLiveDumpPeriod = 200;

constexpr const char* kUsage =
    "usage: pemvora-meter [-h | --help | -V | --version | --dump-layout | --dump-icons\n"
    "                     | --dump-layout-at-dpi DPI] [--dump-layout-at-close FILE]\n"
    "                     [--dump-layout-live FILE] [--trace-chart-tip FILE]\n"
    "                     [--trace-attention FILE]\n"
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
    "                 topmost first; a first line gives the DPI when it is not 96) and exit\n"
    "  --dump-layout-at-dpi DPI\n"
    "                 the same after the window has been moved to a monitor of DPI dots per\n"
    "                 inch (as Windows tells it: WM_DPICHANGED with its rectangle there)\n"
    "  --dump-layout-at-close FILE\n"
    "                 write the same into FILE when the window closes\n"
    "  --dump-layout-live FILE\n"
    "                 write the same into FILE at start and every 0.2 s while the window is\n"
    "                 open, each time whole\n"
    "  --dump-icons   build the window, print its large and small icon as the system holds\n"
    "                 them (width, height, a digest of the pixels) and exit\n"
    "  --trace-chart-tip FILE\n"
    "                 append to FILE a line for each drawing of the chart's scale (its plot\n"
    "                 area) and each point tip shown (its text and place) or hidden\n"
    "  --trace-attention FILE\n"
    "                 append to FILE three lines for each alarm's raise: \"attention\", the\n"
    "                 notice's summary and body, tab-separated, as the taskbar entry flashes;\n"
    "                 \"balloon\" and \"shown\" or \"refused\", of its notification-area balloon;\n"
    "                 \"sound\" and \"exclamation\" (and \"beep\" if a beep stood for it)\n";

// What the window prints of itself instead of running.
enum class Dump { None, Layout, Icons };

// Tells the window what Windows tells a per-monitor aware window moved onto a monitor of `dpi`:
// the new DPI and the window's rectangle there, its top-left corner kept.
void moveToMonitorOfDpi(const MainWindow& window, int dpi) {
    RECT place{};
    ::GetWindowRect(window.handle(), &place);
    const SIZE size = MainWindow::outerSize(dpi);
    // WM_DPICHANGED carries edges, not a size: a window at left 100 with an outer width of 700
    // gets right 800.
    place.right = place.left + size.cx;
    place.bottom = place.top + size.cy;
    ::SendMessageW(window.handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                   reinterpret_cast<LPARAM>(&place));
}

// Dots per inch from 50 % to 500 % of 96.
constexpr int kLowestDpi = 48;
constexpr int kHighestDpi = 480;

// What the command line asks of the window beside running it.
struct Options {
    Dump dump = Dump::None;
    int movedToDpi = 0;  // or the DPI of a monitor the window is moved to before it dumps
    std::string dumpAtClose;
    std::string liveDump;
    std::string chartTrace;
    std::string attentionTrace;
};

// The command line of pemvora-meter.exe, filling `options`.
platform::CommandLine commandLine(Options& options) {
    platform::CommandLine line("pemvora-meter", kUsage);
    // A FILE option's value: the name of a file.
    const auto fileOf = [](const char* option, std::string& file) {
        return [option, &file](const std::string& value) -> std::string {
            if (value.empty()) {
                return std::string(option) + " needs a file name";
            }
            file = value;
            return {};
        };
    };
    line.flag("dump-layout", 0, [&options] { options.dump = Dump::Layout; })
        .flag("dump-icons", 0, [&options] { options.dump = Dump::Icons; })
        .option("dump-layout-at-dpi", 0,
                [&options](const std::string& value) -> std::string {
                    if (!platform::parseInt(value, options.movedToDpi) ||
                        options.movedToDpi < kLowestDpi || options.movedToDpi > kHighestDpi) {
                        return "--dump-layout-at-dpi needs a DPI from 48 to 480, not " +
                               platform::quotedValue(value);
                    }
                    options.dump = Dump::Layout;
                    return {};
                })
        .option("dump-layout-at-close", 0, fileOf("--dump-layout-at-close", options.dumpAtClose))
        .option("dump-layout-live", 0, fileOf("--dump-layout-live", options.liveDump))
        .option("trace-chart-tip", 0, fileOf("--trace-chart-tip", options.chartTrace))
        .option("trace-attention", 0, fileOf("--trace-attention", options.attentionTrace));
    return line;
}

using TraceFile = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The file at `path` opened to append trace lines to; throws when it cannot be.
TraceFile openTrace(const std::string& path) {
    TraceFile file(::_wfopen(platform::win32::widen(path).c_str(), L"ab"), &std::fclose);
    if (!file) {
        throw std::runtime_error("cannot open " + path);
    }
    return file;
}

// Writes `line` and a line end to `file` at once.
void traceLine(std::FILE* file, const std::string& line) {
    std::fputs((line + '\n').c_str(), file);
    std::fflush(file);
}

int run(const Options& options) {
    platform::win32::EventLoop loop;
    Win32Binding binding(loop);
    const std::filesystem::path settingsPath = userSettingsPath();
    std::vector<std::string> warnings;
    RunPlan plan = planFromSettingsFile(settingsPath, warnings);
    MonitorRun monitorRun(binding, std::move(plan));
    WindowView view;
    monitorRun.start(&view);
    // The settings' problems, in a box over the window just shown too, unless the run only
    // prints the window and exits: that never waits for a click.
    showSettingsProblems(view.window().handle(), settingsPath, warnings,
                         options.dump == Dump::None);
    TraceFile trace(nullptr, &std::fclose);
    if (!options.chartTrace.empty()) {
        trace = openTrace(options.chartTrace);
        view.window().chart().setTrace(
            [file = trace.get()](const std::string& line) { traceLine(file, line); });
    }
    TraceFile attentionTrace(nullptr, &std::fclose);
    if (!options.attentionTrace.empty()) {
        attentionTrace = openTrace(options.attentionTrace);
        view.setAttentionTrace(
            [file = attentionTrace.get()](const std::string& line) { traceLine(file, line); });
    }
    const auto layout = [&view] { return dumpLayout(view.window().handle(), view.window().dpi()); };
    if (!options.dumpAtClose.empty()) {
        view.setBeforeClose([&options, layout] { replaceFile(options.dumpAtClose, layout()); });
    }
    if (!options.liveDump.empty()) {
        dumpEvery(view.window().handle(), options.liveDump, kLiveDumpPeriod, layout);
    }
    int status = 0;
    if (options.movedToDpi != 0) {
        moveToMonitorOfDpi(view.window(), options.movedToDpi);
    }
    if (options.dump != Dump::None) {
        const HWND window = view.window().handle();
        std::fputs((options.dump == Dump::Layout ? dumpLayout(window, view.window().dpi())
                                                 : dumpClassIcons(window))
                       .c_str(),
                   stdout);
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
    Options options;
    const platform::CommandLine line = commandLine(options);
    if (const std::optional<int> status = line.parse(args, stdout, stderr)) {
        return *status;
    }
    try {
        return run(options);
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
