#include "tools/screenshot_command.h"

#include <time.h>

#include <QGuiApplication>
#include <QPixmap>
#include <QRect>
#include <QSaveFile>
#include <QScreen>
#include <QString>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/command_line.h"
#include "platform/qt/qt_conversions.h"
#include "platform/stop_signals.h"
#include "platform/text_ops.h"

namespace pemvora::tools {

using platform::CommandLine;
using platform::kHelpOptions;
using platform::parseInt;
using platform::takeDuration;

namespace {

// The shortest pause between two grabs, and the longest, which keeps its end within the
// clock's range of nanoseconds.
constexpr double kMinEvery = 0.01;
constexpr double kMaxEvery = 1e8;

constexpr const char* kUsage =
    "usage: pemvora screenshot [--rect X,Y,W,H] [--every DURATION] [--] FILE\n"
    "\n"
    "Saves a picture of the X display named by $DISPLAY (for example an Xvfb server that\n"
    "runs the monitor) as a PNG file. Needs no window manager and no other tool.\n"
    "\n"
    "  --rect X,Y,W,H   only that rectangle of the screen, in pixels from its top-left corner\n"
    "  --every DURATION grab again every DURATION (0.01 s or more), replacing FILE each\n"
    "                   time, until Ctrl-C: a number of seconds (10, 2.5) or numbers with\n"
    "                   the units h, min and s, largest first: 10s, 10min, 2h, 1h30min\n";

struct Options {
    std::string file;
    std::optional<QRect> rect;
    std::optional<double> every;
};

// "X,Y,W,H" with a width and height of at least one pixel.
std::optional<QRect> parseRect(std::string_view text) {
    // The first three numbers end at a comma and the fourth takes all that is left. "5,6,70,80"
    // gives 5, 6, 70 and 80, while "5,6,70" fails at the third number, which has no comma after
    // it. Whether the rectangle fits the screen is checked later, in runScreenshot.
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        const std::size_t comma = i < 3 ? text.find(',') : text.size();
        if (comma == std::string_view::npos || !parseInt(text.substr(0, comma), values[i])) {
            return std::nullopt;
        }
        // The last number has no comma to skip, and removing one character more than the view
        // holds would be undefined.
        text.remove_prefix(i < 3 ? comma + 1 : comma);
    }
    if (values[2] < 1 || values[3] < 1) {
        return std::nullopt;
    }
    return QRect(values[0], values[1], values[2], values[3]);
}

// The command line of `pemvora screenshot`, filling `options`.
CommandLine commandLine(Options& options) {
    CommandLine line("pemvora screenshot", std::string(kUsage) + kHelpOptions);
    line.option("rect", 0,
                [&options](const std::string& value) -> std::string {
                    options.rect = parseRect(value);
                    if (!options.rect) {
                        return "--rect needs X,Y,W,H with W and H at least 1, not " +
                               platform::quotedValue(value);
                    }
                    return {};
                })
        .option("every", 0,
                [&options](const std::string& value) -> std::string {
                    double seconds = 0;
                    std::string problem =
                        takeDuration("--every", value, kMinEvery, kMaxEvery, seconds);
                    if (problem.empty()) {
                        options.every = seconds;
                    }
                    return problem;
                })
        .arguments([&options](const std::string& value) -> std::string {
            if (!options.file.empty()) {
                return "only one FILE, not also " + platform::quotedValue(value);
            }
            options.file = value;
            return {};
        })
        .check([&options]() -> std::string {
            return options.file.empty() ? "missing FILE" : std::string();
        });
    return line;
}

// Qt reports a display it cannot open as a fatal error and aborts; this tool says so and ends
// with its own exit code instead.
void reportQtMessage(QtMsgType type, const QMessageLogContext& /*context*/, const QString& text) {
    // Lesser messages are dropped, so Qt's warnings and debug output do not appear.
    if (type == QtFatalMsg || type == QtCriticalMsg) {
        std::fprintf(stderr, "pemvora screenshot: %s\n", text.toLocal8Bit().constData());
    }
    if (type == QtFatalMsg) {
        // std::_Exit need not flush the stdio buffers, so the message is pushed out first.
        // Returning instead would let Qt abort the process.
        std::fflush(stderr);
        std::_Exit(1);
    }
}

// Sleeps `seconds`, or less when a stop signal arrives. Returns false once a stop was asked.
bool pause(double seconds) {
    return platform::sleepUntil(platform::monotonicNs() + static_cast<std::int64_t>(seconds * 1e9));
}

// One grab of the screen into FILE. Returns the exit code of a failure, or 0.
int grabOnce(QScreen& screen, const Options& options, std::FILE* err) {
    // Window 0 is the root window: the whole screen, whatever is mapped on it.
    QPixmap picture = screen.grabWindow(0);
    if (picture.isNull()) {
        std::fputs("pemvora screenshot: the screen could not be grabbed\n", err);
        return 1;
    }
    if (options.rect) {
        picture = picture.copy(*options.rect);
    }
    // QSaveFile writes to a temporary file and puts it in place of FILE at commit(), so a viewer
    // that reloads FILE does not meet half a picture, and a failed save leaves the earlier one
    // standing.
    QSaveFile file(platform::qt::toQString(options.file));
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "PNG") || !file.commit()) {
        std::fprintf(err, "pemvora screenshot: cannot write %s: %s\n", options.file.c_str(),
                     file.errorString().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}

}  // namespace

int runScreenshot(std::span<const std::string> args, std::FILE* out, std::FILE* err) {
    Options options;
    if (const std::optional<int> status = commandLine(options).parse(args, out, err)) {
        return *status;
    }
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::fputs("pemvora screenshot: no X display: set DISPLAY (for example DISPLAY=:99)\n",
                   err);
        return 1;
    }

    // The X server itself, whatever QT_QPA_PLATFORM says: the offscreen platform has no screen
    // to grab.
    std::vector<std::string> qtArgs = {"pemvora", "-platform", "xcb"};
    std::vector<char*> argv;
    for (std::string& arg : qtArgs) {
        argv.push_back(arg.data());
    }
    int argc = static_cast<int>(argv.size());
    const QtMessageHandler previousHandler = qInstallMessageHandler(reportQtMessage);
    int code = 0;
    {
        const QGuiApplication application(argc, argv.data());
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area(QPoint(0, 0), screen->geometry().size());
        if (options.rect && !area.contains(*options.rect)) {
            std::fprintf(err,
                         "pemvora screenshot: --rect %d,%d,%d,%d lies outside the %dx%d screen\n",
                         options.rect->x(), options.rect->y(), options.rect->width(),
                         options.rect->height(), area.width(), area.height());
            code = 2;
        } else if (!options.every) {
            code = grabOnce(*screen, options, err);
        } else {
            platform::catchStopSignals();
            do {
                code = grabOnce(*screen, options, err);
            } while (code == 0 && pause(*options.every));
        }
    }
    qInstallMessageHandler(previousHandler);
    return code;
}

}  // namespace pemvora::tools
