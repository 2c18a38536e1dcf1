// One second of the live chart: the sampling tick (484 property accesses on the chart) plus one
// paint of the 680 x 235 chart, beside the floor of a bare QPainter drawing the same two curves
// of 60 points with their 120 markers onto an image of the same size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <array>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "chart/curves.h"
#include "chart/sampling.h"
#include "platform/number_text.h"
#include "platform/qt/chart_widget.h"

namespace {

constexpr int kWidth = 680;
constexpr int kHeight = 235;
constexpr int kPoints = 60;

// The chart's controls and globals, set up as at start, with the window's view of the chart.
struct ChartRig {
    ChartRig() { pemvora::chart::setUpChartCurves(controls, globals); }
    void tick() { pemvora::chart::sampleChartTick(controls, globals); }

    pemvora::app::MainForm form;
    pemvora::chart::ChartGlobals globals;
    const pemvora::chart::ChartControls controls{.单选框1 = form.单选框1,
                                                 .单选框2 = form.单选框2,
                                                 .电压显示框 = form.电压显示框,
                                                 .电流显示框 = form.电流显示框,
                                                 .曲线图控件1 = form.曲线图控件1};
    pemvora::platform::qt::ChartWidget widget{form.曲线图控件1};
};

void tickAndPaint(benchmark::State& state) {
    ChartRig rig;
    pemvora::app::MainForm& form = rig.form;
    pemvora::platform::qt::ChartWidget& widget = rig.widget;
    widget.resize(kWidth, kHeight);
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);

    // Readings that wander over the 0-10 V scale, so the curves are not flat lines.
    std::vector<std::string> volts;
    std::vector<std::string> amps;
    for (int i = 0; i < kPoints; ++i) {
        volts.push_back(pemvora::platform::fixedDecimals(5.0 + 4.0 * ((i * 37) % 61) / 61.0, 3));
        amps.push_back(pemvora::platform::fixedDecimals(0.1 * ((i * 13) % 50), 3));
    }
    std::size_t i = 0;
    for (auto _ : state) {
        form.电压显示框.setText(volts[i % volts.size()]);
        form.电流显示框.setText(amps[i % amps.size()]);
        ++i;
        rig.tick();
        widget.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(tickAndPaint)->Unit(benchmark::kMicrosecond);

// The tick alone, with a view subscribed to the chart as in the window.
void tickOnly(benchmark::State& state) {
    ChartRig rig;
    pemvora::app::MainForm& form = rig.form;
    form.电压显示框.setText("7.125");
    form.电流显示框.setText("1.5");
    for (auto _ : state) {
        rig.tick();
        benchmark::DoNotOptimize(rig.globals.shiftCarry);
    }
}
BENCHMARK(tickOnly)->Unit(benchmark::kMicrosecond);

void barePainter(benchmark::State& state) {
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    std::array<std::vector<QPointF>, 2> curves;
    for (int c = 0; c < 2; ++c) {
        for (int p = 0; p < kPoints; ++p) {
            const double x = 30.0 + (p + 0.5) * (kWidth - 38.0) / kPoints;
            const double y = 10.0 + ((p * 37 + c * 11) % 61) / 61.0 * (kHeight - 35.0);
            curves[static_cast<std::size_t>(c)].emplace_back(x, y);
        }
    }
    const std::array<QColor, 2> colours{QColor(255, 0, 0), QColor(0, 0, 255)};
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor(240, 240, 240));
        for (std::size_t c = 0; c < curves.size(); ++c) {
            painter.setPen(QPen(colours[c], 1));
            painter.drawPolyline(curves[c].data(), kPoints);
            for (const QPointF& at : curves[c]) {
                painter.fillRect(QRectF(at.x() - 2.5, at.y() - 2.5, 5, 5), colours[c]);
            }
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(barePainter)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
