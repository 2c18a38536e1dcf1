#include "tools/plot_command.h"

#include <QGuiApplication>
#include <QSize>
#include <memory>
#include <vector>

#include "platform/text_ops.h"
#include "recording/qt/recording_painter.h"
#include "tools/command_line.h"
#include "tools/recording_options.h"

namespace pemvora::tools {
namespace {

constexpr const char* kUsage =
    "usage: pemvora plot FILE... [-o OUT.png|OUT.svg] [--size WxH] [--from HH:MM[:SS]]\n"
    "                    [--to HH:MM[:SS]] [--date YYYY-MM-DD]\n"
    "\n"
    "Draws the daily logs QUMA<year><month><day>.csv as a picture: voltage (red) and\n"
    "current (blue), power, and the energy and charge totals over the time of day, with\n"
    "the recording's figures. Seconds without a line stay gaps. Needs no display.\n"
    "\n"
    "  -o OUT          PNG, or SVG when OUT ends in .svg; without it FILE's name with\n"
    "                  .png, beside the first FILE\n"
    "  --size WxH      the picture's size in pixels (default 1600x900; 3200x1800 for a\n"
    "                  high-density screen)\n";
constexpr const char* kUsageEnd =
    "\n"
    "Exit code 0, or 1 when no line at all could be read or the picture not written,\n"
    "2 for a usage error.\n";

constexpr int kSmallest = 320;
constexpr int kLargest = 16'384;

struct Options {
    RecordingArgs recording;
    std::string output;
    QSize size{recording::qt::kDesignWidth, recording::qt::kDesignHeight};
};

void printUsage(std::FILE* to) {
    std::fputs(kUsage, to);
    std::fputs(kRecordingOptionsUsage, to);
    std::fputs(kUsageEnd, to);
}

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

// Returns the empty text, or what is wrong with the command line.
std::string parse(std::span<const std::string> args, Options& options) {
    std::string problem;
    for (std::size_t i = 0; i < args.size() && problem.empty(); ++i) {
        const std::string& arg = args[i];
        if (arg != "-o" && arg != "--size") {
            if (!takeRecordingArg(args, i, options.recording, problem)) {
                problem = "unknown option " + platform::quotedValue(arg);
            }
            continue;
        }
        if (std::string repeated = options.recording.given.add(arg); !repeated.empty()) {
            return repeated;
        }
        if (i + 1 >= args.size()) {
            return "missing value after " + arg;
        }
        const std::string& value = args[++i];
        if (arg == "-o") {
            options.output = value;
        } else if (!parseSize(value, options.size)) {
            return "--size needs WIDTHxHEIGHT in pixels, each from 320 to 16384, not '" + value +
                   "'";
        }
    }
    if (problem.empty() && options.recording.files.empty()) {
        problem = "missing FILE";
    }
    return problem;
}

// QUMA2024315.csv gives QUMA2024315.png in the same folder.
std::string defaultOutput(const std::string& input) {
    const std::size_t slash = input.rfind('/');
    const std::size_t dot = input.rfind('.');
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (hasExtension ? input.substr(0, dot) : input) + ".png";
}

}  // namespace

int runPlot(std::span<const std::string> args, std::FILE* out, std::FILE* err) {
    for (const std::string& arg : args) {
        if (arg == "--help" || arg == "-h") {
            printUsage(out);
            return 0;
        }
    }
    Options options;
    if (const std::string problem = parse(args, options); !problem.empty()) {
        std::fprintf(err, "pemvora plot: %s\n\n", problem.c_str());
        printUsage(err);
        return 2;
    }
    if (options.output.empty()) {
        options.output = defaultOutput(options.recording.files.front());
    }

    // Text needs a GUI application; the offscreen platform needs no display.
    std::vector<std::string> qtArgs = {"pemvora", "-platform", "offscreen"};
    std::vector<char*> argv;
    for (std::string& arg : qtArgs) {
        argv.push_back(arg.data());
    }
    int argc = static_cast<int>(argv.size());
    std::unique_ptr<QGuiApplication> application;
    if (QGuiApplication::instance() == nullptr) {
        application = std::make_unique<QGuiApplication>(argc, argv.data());
    }

    const auto report = [err](const std::string& message) {
        std::fprintf(err, "pemvora plot: %s\n", message.c_str());
    };
    // Two columns for each pixel across: a few points a pixel column at most.
    const auto columns = static_cast<std::size_t>(options.size.width()) * 2;
    const recording::RecordingPlot plot = recording::readRecordingPlot(
        options.recording.files, options.recording.read, columns, report);
    if (plot.totals.records == 0) {
        report("nothing to draw: no data lines were read");
        return 1;
    }
    if (const std::string problem =
            recording::qt::writeRecordingPicture(options.output, options.size, plot);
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
