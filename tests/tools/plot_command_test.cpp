#include "tools/plot_command.h"
#include "command_outcome.h"
#include "recorded_log.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QString>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/temp_directory.h"

namespace pemvora::tools {
namespace {

void ensureApplication() {
    static int argc = 1;
    static char name[] = "plot_command_test";
    static char* argv[] = {name, nullptr};
    static const auto* application = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        return new QGuiApplication(argc, argv);
    }();
    (void)application;
}

Outcome plot(const std::vector<std::string>& args) {
    ensureApplication();
    return capture([&](std::FILE* out, std::FILE* err) { return runPlot(args, out, err); });
}

bool isRed(QRgb c) {
    return qRed(c) >= 200 && qGreen(c) <= 80 && qBlue(c) <= 80;
}
bool isBlue(QRgb c) {
    return qBlue(c) >= 200 && qRed(c) <= 80 && qGreen(c) <= 80;
}
bool isFrameGrey(QRgb c) {
    return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) >= 120 && qRed(c) <= 160;
}

// The first panel of a picture, found by its grey frame: the first two rows that are grey over
// half the width, and the columns between them that are grey over half the height.
struct Frame {
    int left = 0, right = 0, top = 0, bottom = 0;
};

std::optional<Frame> firstPanel(const QImage& image) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        int grey = 0;
        for (int x = 0; x < image.width(); ++x) {
            grey += isFrameGrey(image.pixel(x, y)) ? 1 : 0;
        }
        if (grey > image.width() / 2 && (rows.empty() || y > rows.back() + 3)) {
            rows.push_back(y);
        }
    }
    if (rows.size() < 2) {
        return std::nullopt;
    }
    Frame frame{-1, -1, rows[0], rows[1]};
    for (int x = 0; x < image.width(); ++x) {
        int grey = 0;
        for (int y = frame.top; y <= frame.bottom; ++y) {
            grey += isFrameGrey(image.pixel(x, y)) ? 1 : 0;
        }
        if (grey > (frame.bottom - frame.top) / 2) {
            frame.left = frame.left < 0 ? x : frame.left;
            frame.right = x;
        }
    }
    return frame;
}

// How well the red curve's height in each pixel column follows the logged voltage at that
// column's time: y = a + b * volts by least squares over the columns away from the ramp's
// drops. The time axis spans the panel from the first line to the last.
struct Fit {
    double slope = 0;  // pixels per volt (negative: up is more)
    double rms = 1e9;  // pixels
    int columns = 0;
    double spanPixels = 0;  // from the least to the greatest voltage, as drawn
};

Fit fitRedCurve(const QImage& image, const Frame& frame, const std::vector<LoggedLine>& log) {
    std::vector<double> volts;
    std::vector<double> heights;
    const double first = log.front().secondOfDay;
    const double last = log.back().secondOfDay;
    for (int x = frame.left + 3; x < frame.right - 2; ++x) {
        const double t = first + (x - frame.left) * (last - first) / (frame.right - frame.left);
        const auto i = static_cast<std::size_t>(t - first);
        if (i + 1 >= log.size() || log[i].secondOfDay + 1 != log[i + 1].secondOfDay) {
            continue;
        }
        const double v0 = std::stod(log[i].values[0]);
        const double v1 = std::stod(log[i + 1].values[0]);
        if (std::abs(v1 - v0) > 2) {
            continue;  // a drop from 30 V to 0
        }
        double sum = 0;
        int count = 0;
        int highestY = frame.bottom;
        int lowestY = frame.top;
        for (int y = frame.top + 1; y < frame.bottom; ++y) {
            if (isRed(image.pixel(x, y))) {
                sum += y;
                ++count;
                highestY = std::min(highestY, y);
                lowestY = std::max(lowestY, y);
            }
        }
        // A column of the drop's vertical line is no height of one value.
        if (count == 0 || lowestY - highestY > 4 * image.width() / 1600) {
            continue;
        }
        volts.push_back(v0 + (v1 - v0) * (t - first - static_cast<double>(i)));
        heights.push_back(sum / count);
    }
    Fit fit;
    fit.columns = static_cast<int>(volts.size());
    if (fit.columns < 10) {
        return fit;
    }
    const double n = fit.columns;
    double mv = 0, my = 0;
    for (std::size_t k = 0; k < volts.size(); ++k) {
        mv += volts[k] / n;
        my += heights[k] / n;
    }
    double svv = 0, svy = 0;
    double lowest = 1e9, highest = -1e9;
    for (std::size_t k = 0; k < volts.size(); ++k) {
        svv += (volts[k] - mv) * (volts[k] - mv);
        svy += (volts[k] - mv) * (heights[k] - my);
        lowest = std::min(lowest, volts[k]);
        highest = std::max(highest, volts[k]);
    }
    fit.slope = svy / svv;
    double squares = 0;
    for (std::size_t k = 0; k < volts.size(); ++k) {
        const double r = heights[k] - (my + fit.slope * (volts[k] - mv));
        squares += r * r;
        if (std::abs(r) > 3.0 * image.width() / 1600) {
            ADD_FAILURE() << "at " << volts[k] << " V the curve is " << r << " px off";
        }
    }
    fit.rms = std::sqrt(squares / n);
    fit.spanPixels = std::abs(fit.slope) * (highest - lowest);
    return fit;
}

QImage load(const std::string& path) {
    return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
}

TEST(PlotCommandTest, DrawsTheVoltageRampAtTheHeightsOfTheLoggedValues) {
    const std::vector<LoggedLine> log = loggedLines(kRecordedLog);
    const testing::TempDirectory dir;
    struct Case {
        const char* size;
        int width, height;
    };
    const Case cases[] = {{nullptr, 1600, 900}, {"3200x1800", 3200, 1800}};
    std::vector<double> slopes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const std::string out = dir.path("ramp.png");
        std::vector<std::string> args = {kRecordedLog, "-o", out};
        if (c.size != nullptr) {
            args.insert(args.end(), {"--size", c.size});
        }
        const Outcome run = plot(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const QImage image = load(out);
        ASSERT_EQ(image.width(), c.width);
        ASSERT_EQ(image.height(), c.height);
        const std::optional<Frame> frame = firstPanel(image);
        ASSERT_TRUE(frame);
        const Fit fit = fitRedCurve(image, *frame, log);
        EXPECT_GT(fit.columns, c.width / 2);
        EXPECT_LT(fit.slope, 0);  // more volts, higher up
        EXPECT_LT(fit.rms, 1.5 * c.width / 1600) << "heights do not follow the volts";
        // The ramp fills the panel's height: 0.45 V to 29.98 V over most of it.
        EXPECT_GT(fit.spanPixels, 0.85 * (frame->bottom - frame->top));
        slopes.push_back(fit.slope);

        // The current lies on the voltage (a 10 ohm load) and shows beside it in blue.
        int blue = 0;
        int redBelow = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = frame->left; x <= frame->right; ++x) {
                const bool inside = y > frame->top && y < frame->bottom;
                blue += inside && isBlue(image.pixel(x, y)) ? 1 : 0;
                redBelow += y > frame->bottom + 2 && isRed(image.pixel(x, y)) ? 1 : 0;
            }
        }
        EXPECT_GT(blue, c.width);
        EXPECT_EQ(redBelow, 0) << "red drawn below the voltage panel";
    }
    // Twice the size is the same picture at twice the scale.
    EXPECT_NEAR(slopes[1] / slopes[0], 2.0, 0.05);
}

// A minute without lines (the record box unticked) stays empty instead of a line across it.
TEST(PlotCommandTest, LeavesAGapWhereNoLinesWereLogged) {
    const std::string log = readBytes(kRecordedLog);
    std::size_t from = 0;
    for (int line = 0; line < 201; ++line) {
        from = log.find("\r\n", from) + 2;  // after the header and 200 lines
    }
    std::size_t to = from;
    for (int line = 0; line < 60; ++line) {
        to = log.find("\r\n", to) + 2;
    }
    const testing::TempDirectory dir;
    const std::string gapped = dir.path("QUMA20261222.csv");
    writeBytes(gapped, log.substr(0, from) + log.substr(to));
    const Outcome run = plot({gapped});
    ASSERT_EQ(run.status, 0) << run.err;
    const QImage image = load(dir.path("QUMA20261222.png"));  // beside the log, by its name
    ASSERT_FALSE(image.isNull());
    const std::optional<Frame> frame = firstPanel(image);
    ASSERT_TRUE(frame);
    // Seconds 200 to 259 of 598 are missing.
    const double perSecond = static_cast<double>(frame->right - frame->left) / 598;
    const auto curveIn = [&](int x) {
        for (int y = frame->top + 1; y < frame->bottom; ++y) {
            if (isRed(image.pixel(x, y)) || isBlue(image.pixel(x, y))) {
                return true;
            }
        }
        return false;
    };
    for (int halfSecond = 404; halfSecond <= 516; ++halfSecond) {
        const double second = halfSecond / 2.0;
        const int x = frame->left + static_cast<int>(std::lround(second * perSecond));
        EXPECT_FALSE(curveIn(x)) << "curve at second " << second;
    }
    EXPECT_TRUE(curveIn(frame->left + static_cast<int>(std::lround(190 * perSecond))));
    EXPECT_TRUE(curveIn(frame->left + static_cast<int>(std::lround(270 * perSecond))));
}

// The kind of picture is the one its name ends in, in any case.
TEST(PlotCommandTest, WritesThePictureItsNameAsksFor) {
    const testing::TempDirectory dir;
    struct Case {
        const char* name;
        const char* start;             // the file's first bytes
        std::vector<std::string> has;  // and what it holds
    };
    const Case cases[] = {
        {"ramp.PNG", "\x89PNG\r\n", {}},
        {"ramp.svg",
         "<?xml",
         {"<svg", "viewBox=\"0 0 1600 900\"", "QUMA20261222.csv: 2026-12-22 06:57:49 to 07:07:47"}},
        // One page of 1600 x 900 pixels at 96 a inch: 1200 x 675 points.
        {"ramp.pdf", "%PDF-", {"/MediaBox [0 0 1200.000000 675.000000]", "/Count 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.path(c.name);
        const Outcome run = plot({kRecordedLog, "-o", out});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string bytes = readBytes(out);
        EXPECT_EQ(bytes.rfind(c.start, 0), 0U) << bytes.substr(0, 16);
        for (const std::string& part : c.has) {
            EXPECT_NE(bytes.find(part), std::string::npos) << part;
        }
    }
}

TEST(PlotCommandTest, DrawsNothingWhenNothingCouldBeRead) {
    const testing::TempDirectory dir;
    const std::string empty = dir.path("QUMA20261222.csv");
    writeBytes(empty, "");
    const Outcome run = plot({empty, dir.path("QUMA20261223.csv")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(empty + ": empty file"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("QUMA20261223.csv: No such file or directory"), std::string::npos);
    EXPECT_NE(run.err.find("nothing to draw"), std::string::npos);
    EXPECT_TRUE(readBytes(dir.path("QUMA20261222.png")).empty());
}

TEST(PlotCommandTest, RefusesBadCommandLinesWithExitCode2) {
    struct Case {
        std::vector<std::string> args;
        const char* complaint;
    };
    const Case cases[] = {
        {{}, "missing FILE"},
        {{"a.csv", "--size", "1600"}, "--size needs WIDTHxHEIGHT"},
        {{"a.csv", "--size", "100x100"}, "--size needs WIDTHxHEIGHT"},
        {{"a.csv", "--size", "1600x900x2"}, "--size needs WIDTHxHEIGHT"},
        {{"a.csv", "-o"}, "missing value after -o"},
        {{"a.csv", "-o", "r.jpg"},
         "--output needs a picture name ending in .png, .svg or .pdf, not 'r.jpg'"},
        {{"a.csv", "--output=r"},
         "--output needs a picture name ending in .png, .svg or .pdf, not 'r'"},
        {{"a.csv", "--from", "7"}, "--from needs a time of day"},
        {{"a.csv", "--colour"}, "unknown option '--colour'"},
        {{"a.csv", "-o", "a.png", "-o", "b.png"}, "-o was given twice"},
        {{"a.csv", "--size", "800x450", "--size", "1600x900"}, "--size was given twice"},
        {{"a.csv", "--to", "08:00", "b.csv", "--to", "09:00"}, "--to was given twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.complaint);
        const Outcome run = plot(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(c.complaint), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace pemvora::tools
