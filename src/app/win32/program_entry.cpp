#include <windows.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/monitor_run.h"
#include "app/run_plan.h"
#include "app/win32/chart_view.h"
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

constexpr const char* kUsage =
    "usage: pemvora-meter [-h | --help | -V | --version | --dump-layout | --dump-icons\n"
    "                     | --dump-layout-at-dpi DPI]\n"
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
    "                 rectangle, visibility, tab stop, font, check state, focus, text; topmost\n"
    "                 first; a first line gives the DPI when it is not 96) and exit\n"
    "  --dump-layout-at-dpi DPI\n"
    "                 the same after the window has been moved to a monitor of DPI dots per\n"
    "                 inch (as Windows tells it: WM_DPICHANGED with its rectangle there)\n"
    "  --dump-layout-at-close FILE\n"
    "                 write the same into FILE when the window closes\n"
    "  --dump-icons   build the window, print its large and small icon as the system holds\n"
    "                 them (width, height, a digest of the pixels) and exit\n"
    "  --trace-chart-tip FILE\n"
    "                 append to FILE a line for each drawing of the chart's scale (its plot\n"
    "                 area) and each point tip shown (its text and place) or hidden\n";

// Writes `text` to the file at `path` (UTF-8), whole.
void writeFile(const std::string& path, const std::string& text) {
    if (std::FILE* file = ::_wfopen(platform::win32::widen(path).c_str(), L"wb")) {
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
}

// What the window prints of itself instead of running.
enum class Dump { None, Layout, Icons };

// Tells the window what Windows tells a per-monitor aware window moved onto a monitor of `dpi`:
// the new DPI and the window's rectangle there, its top-left corner kept.
void moveToMonitorOfDpi(const MainWindow& window, int dpi) {
    RECT place{};
    ::GetWindowRect(window.handle(), &place);
    const SIZE size = MainWindow::outerSize(dpi);
    place.right = place.left + size.cx;
    place.bottom = place.top + size.cy;
    ::SendMessageW(window.handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                   reinterpret_cast<LPARAM>(&place));
}

// A whole number of dots per inch from 48 to 480 (50 % to 500 %), or 0.
int dpiOf(const std::string& text) {
    int dpi = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), dpi);
    const bool whole = error == std::errc{} && end == text.data() + text.size();
    return whole && dpi >= 48 && dpi <= 480 ? dpi : 0;
}

// `movedToDpi`: 0, or the DPI of a monitor the window is moved to before it dumps its layout.
int run(Dump dump, int movedToDpi, const std::string& dumpAtClose, const std::string& chartTrace) {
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
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> trace(nullptr, &std::fclose);
    if (!chartTrace.empty()) {
        trace.reset(::_wfopen(platform::win32::widen(chartTrace).c_str(), L"ab"));
        if (!trace) {
            throw std::runtime_error("cannot open " + chartTrace);
        }
        view.window().chart().setTrace([file = trace.get()](const std::string& line) {
            std::fputs((line + '\n').c_str(), file);
            std::fflush(file);
        });
    }
    if (!dumpAtClose.empty()) {
        view.setBeforeClose([&view, dumpAtClose] {
            writeFile(dumpAtClose, dumpLayout(view.window().handle(), view.window().dpi()));
        });
    }
    int status = 0;
    if (movedToDpi != 0) {
        moveToMonitorOfDpi(view.window(), movedToDpi);
    }
    if (dump != Dump::None) {
        const HWND window = view.window().handle();
        std::fputs((dump == Dump::Layout ? dumpLayout(window, view.window().dpi())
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

int programEntry(int argc, char** argv) {
    // The daily log may meet a file-size limit: its write then fails and the line is lost.
    platform::ignoreFileSizeLimitSignal();
    Dump dump = Dump::None;
    int movedToDpi = 0;
    std::string dumpAtClose;
    std::string chartTrace;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "-V" || arg == "--version") {
            std::printf("pemvora-meter %s\n", PEMVORA_VERSION);
            return 0;
        }
        if (arg == "--dump-layout") {
            dump = Dump::Layout;
            continue;
        }
        if (arg == "--dump-icons") {
            dump = Dump::Icons;
            continue;
        }
        if (arg == "--dump-layout-at-dpi" && i + 1 < argc) {
            dump = Dump::Layout;
            movedToDpi = dpiOf(argv[++i]);
            if (movedToDpi == 0) {
                std::fprintf(stderr, "pemvora-meter: %s is not a DPI from 48 to 480\n", argv[i]);
                return 2;
            }
            continue;
        }
        if (arg == "--dump-layout-at-close" && i + 1 < argc) {
            dumpAtClose = argv[++i];
            continue;
        }
        if (arg == "--trace-chart-tip" && i + 1 < argc) {
            chartTrace = argv[++i];
            continue;
        }
        std::fprintf(stderr, "pemvora-meter: unknown option %s\n%s", arg.c_str(), kUsage);
        return 2;
    }
    try {
        return run(dump, movedToDpi, dumpAtClose, chartTrace);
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
