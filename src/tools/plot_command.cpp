/*
 * Turns daily logs into a picture file in one pass: parse the options, bring up Qt without a
 * display, read the logs into a plot reduced to the picture's width, then write it in the format
 * that the output name implies. The options are filled by handlers that refer to one Options
 * object, which runPlot owns throughout. Problems and the closing summary go to the error stream,
 * and messages take the progress line off the terminal before they print.
 */
#include "tools/plot_command.h"

#include <QGuiApplication>
#include <QSize>
#include <memory>
#include <vector>

#include "platform/command_line.h"
#include "platform/text_ops.h"
#include "recording/qt/recording_painter.h"
#include "tools/progress_line.h"
#include "tools/recording_options.h"

namespace pemvora::tools {

using platform::CommandLine;
using platform::kHelpOptions;
using platform::parseInt;

namespace {

constexpr const char* kUsage =
    "usage: pemvora plot [-o OUT.png|.svg|.pdf] [--size WxH] [--from HH:MM[:SS]]\n"
    "                    [--to HH:MM[:SS]] [--date YYYY-MM-DD] [--] FILE...\n"
    "\n"
    "Draws the daily logs QUMA<year><month><day>.csv as a picture: voltage (red) and\n"
    "current (blue), power, and the energy and charge totals over the time of day, with\n"
    "the recording's figures. Seconds without a line stay gaps. Needs no display.\n"
    "\n"
    "  -o, --output OUT  the picture, of the kind its name ends in: .png, .svg or .pdf;\n"
    "                  without it FILE's name with .png, beside the first FILE\n"
    "  --size WxH      the picture's size in pixels (default 1600x900; 3200x1800 for a\n"
    "                  high-density screen)\n";
constexpr const char* kUsageEnd =
    "\n"
    "Exit code 0, or 1 when no line at all could be read or the picture not written,\n"
    "2 for a usage error.\n";

// The limits hold for width and height alike; the message of --size repeats them as text and has
// to follow a change here.
constexpr int kSmallest = 320;
constexpr int kLargest = 16'384;

// `size` starts at the design size, which stands when --size is not given.
struct Options {
    RecordingArgs recording;
    std::string output;
    QSize size{recording::qt::kDesignWidth, recording::qt::kDesignHeight};
};

// Splits at the first 'x': "1600x900" is cut at index 4 into "1600" and "900". The test for a
// missing 'x' comes first, so the cuts below it have a real position. `size` is written only when
// both numbers pass, and stays as it was otherwise.
bool parseSize(const std::string& text, QSize& size) {
    const std::size_t x = text.find('x');
    int width = 0;
    int height = 0;
    if (x == std::string::npos || !parseInt(std::string_view(text).substr(0, x), width) ||
        !parseInt(std::string_view(text).substr(x + 1), height) || width < kSmallest ||
        height < kSmallest || width > kLargest || height > kLargest) {
        return false;
    }
    size = QSize(width, height);
    return true;
}

// The command line of `pemvora plot`, filling `options`.
CommandLine commandLine(Options& options) {
    // The handlers keep a reference to `options`, so it must outlive the returned line.
    CommandLine line("pemvora plot",
                     std::string(kUsage) + kRecordingOptionsUsage + kHelpOptions + kUsageEnd);
    line.option("output", 'o',
                [&options](const std::string& value) -> std::string {
                    // Refusing an unknown ending here lets runPlot later take the format of the
                    // name without testing for one.
                    if (!recording::pictureFormatOf(value)) {
                        return "--output needs a picture name ending in " +
                               std::string(recording::kPictureExtensions) + ", not '" + value + "'";
                    }
                    options.output = value;
                    return {};
                })
        .option("size", 0, [&options](const std::string& value) -> std::string {
            if (!parseSize(value, options.size)) {
                return "--size needs WIDTHxHEIGHT in pixels, each from 320 to 16384, not " +
                       platform::quotedValue(value);
            }
            return {};
        });
    options.recording.addTo(line);
    return line;
}

// Passes on only what stops Qt from working.
void keepQtQuiet(QtMsgType type, const QMessageLogContext& /*context*/, const QString& text) {
    // Qt calls a plain function that carries no state, so this writes to stderr and not to the
    // `err` of runPlot.
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "pemvora plot: %s\n", text.toLocal8Bit().constData());
    }
}

// Qt's messages kept quiet while it lives.
class QuietQt {
public:
    // Installing a handler returns the one before it, which the destructor puts back on each way
    // out of the scope.
    QuietQt() : previous_(qInstallMessageHandler(keepQtQuiet)) {}
    ~QuietQt() { qInstallMessageHandler(previous_); }
    // A copy would put the previous handler back a second time, perhaps while the first object
    // still needs its own.
    QuietQt(const QuietQt&) = delete;
    QuietQt& operator=(const QuietQt&) = delete;

private:
    QtMessageHandler previous_;
};

// QUMA2024315.csv gives QUMA2024315.png in the same folder.
std::string defaultOutput(const std::string& input) {
    // Only a dot inside the file's own name starts an extension. In "a.b/log" the dot lies before
    // the slash, and in "logs/.day" it directly follows it (5 is not greater than 4 + 1), so both
    // keep their whole name and gain ".png".
    const std::size_t slash = input.rfind('/');
    const std::size_t dot = input.rfind('.');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? input.substr(0, dot) : input) + ".png";
}

}  // namespace

int runPlot(std::span<const std::string> args, std::FILE* out, std::FILE* err) {
    Options options;
    // A status means that the command ends here with that exit code; without one, the options are
    // filled and the work begins.
    if (const std::optional<int> status = commandLine(options).parse(args, out, err)) {
        return *status;
    }
    if (options.output.empty()) {
        options.output = defaultOutput(options.recording.files.front());
    }

    // Text needs a GUI application; the offscreen platform needs no display.
    std::vector<std::string> qtArgs = {"pemvora", "-platform", "offscreen"};
    // QGuiApplication keeps referring to argc and argv while it lives. The strings, the pointers
    // and the count are therefore declared before `application`, and so destroyed after it.
    std::vector<char*> argv;
    for (std::string& arg : qtArgs) {
        argv.push_back(arg.data());
    }
    int argc = static_cast<int>(argv.size());
    std::unique_ptr<QGuiApplication> application;
    // Qt's notes on its way up (XDG_RUNTIME_DIR not set, ...) are none of the user's business.
    const QuietQt quiet;
    // Built once `quiet` is in place, so that start-up messages already pass through the filter.
    // An application that exists is used as it is and stays its owner's.
    if (QGuiApplication::instance() == nullptr) {
        application = std::make_unique<QGuiApplication>(argc, argv.data());
    }

    // Over more than a few files, a line on the terminal says which is being read.
    ProgressLine progress(err, "pemvora plot", isTerminal(err));
    options.recording.read.onFile = [&progress](std::size_t index, std::size_t count,
                                                const std::string& path) {
        progress.file(index, count, path);
    };
    const auto report = [err, &progress](const std::string& message) {
        progress.wipe();
        std::fprintf(err, "pemvora plot: %s\n", message.c_str());
    };
    // Two columns for each pixel across: a few points a pixel column at most.
    const auto columns = static_cast<std::size_t>(options.size.width()) * 2;
    const recording::RecordingPlot plot = recording::readRecordingPlot(
        options.recording.files, options.recording.read, columns, report);
    progress.wipe();
    // Returns before the writing step, so logs without a readable line leave no picture behind.
    if (plot.totals.records == 0) {
        report("nothing to draw: no data lines were read");
        return 1;
    }
    // The format has a value here: the name either passed the check of --output or was given
    // ".png" by defaultOutput.
    if (const std::string problem = recording::qt::writeRecordingPicture(
            options.output, *recording::pictureFormatOf(options.output), options.size, plot);
        !problem.empty()) {
        report(problem);
        return 1;
    }
    std::fprintf(err, "pemvora plot: %lld lines drawn, %lld skipped, into %s\n",
                 static_cast<long long>(plot.totals.records),
                 static_cast<long long>(plot.totals.skipped), options.output.c_str());
    return 0;
}

}  // namespace pemvora::tools
