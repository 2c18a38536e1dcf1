#include "platform/chart_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/number_text.h"
#include "platform/scaled_length.h"

namespace pemvora::platform {
namespace {

// Lengths of the picture, in px at 96 dpi.
constexpr int kLabelGap = 4;     // between a scale label and the vertical axis, and in the legend
constexpr int kOuterMargin = 8;  // left of the labels, right of the plot
constexpr int kTickGap = 2;      // between the plot and a point label
constexpr int kHeaderGap = 2;    // above the header line (titles, legend) and below it
constexpr int kTopAir = 4;       // above half a label over the top step
constexpr int kBottomAir = 2;    // below the point labels
constexpr int kLine = 1;         // the axes, the border and the curves
constexpr int kTableDpi = 96;

// k * max / divisions rounded half up, in whole numbers: the label of scale step k.
std::int64_t stepValue(int k, int max, int divisions) {
    const std::int64_t twice = 2 * static_cast<std::int64_t>(k) * max;
    return (twice + divisions) / (2 * static_cast<std::int64_t>(divisions));
}

std::string stepLabel(int k, int max, int divisions) {
    return k == 0 ? "0" : intToText(stepValue(k, max, divisions));
}

// The view's arithmetic: a length at 96 dpi at the view's DPI, and the rounding of places on
// whole pixels. On a fractional painter each is exact.
class Grid {
public:
    explicit Grid(const ChartPixels& pixels) : pixels_(pixels) {}

    [[nodiscard]] double px(int length) const {
        if (pixels_.whole) {
            return scaledLength(length, pixels_.dpi, kTableDpi);
        }
        return pixels_.dpi == kTableDpi ? length
                                        : static_cast<double>(length) * pixels_.dpi / kTableDpi;
    }
    // Half of a whole length: cut towards zero on whole pixels.
    [[nodiscard]] double half(double length) const {
        return pixels_.whole ? std::trunc(length / 2) : length / 2.0;
    }
    // A place cut to the whole pixel towards zero.
    [[nodiscard]] double cut(double place) const {
        return pixels_.whole ? std::trunc(place) : place;
    }
    // A place on the nearest whole pixel.
    [[nodiscard]] double nearest(double place) const {
        return pixels_.whole ? static_cast<double>(std::lround(place)) : place;
    }

private:
    ChartPixels pixels_;
};

}  // namespace

PlotArea chartPlotArea(const LineChart& chart, int width, int height, const ChartPixels& pixels,
                       const ChartTextMetrics& metrics) {
    const Grid grid(pixels);
    const double lineHeight = metrics.lineHeight;
    const int divisions = chart.verticalDivisions();
    const int max = chart.verticalMax();
    // The plot area: inside the scale's labels and the titles. Half a label above the top step,
    // and a little air; a line of titles and legend above that.
    double top = grid.half(lineHeight) + grid.px(kTopAir);
    if (chart.showTitle() || chart.showLegend() || !chart.verticalTitle().empty()) {
        top += lineHeight + grid.px(kHeaderGap);
    }
    int widest = metrics.width("0");
    for (int k = 1; k <= divisions; ++k) {
        widest = std::max(widest, metrics.width(stepLabel(k, max, divisions)));
    }
    const double left = grid.px(kOuterMargin) + widest + grid.px(kLabelGap);
    double right = width - grid.px(kOuterMargin);
    if (!chart.horizontalTitle().empty()) {
        right -= metrics.width(chart.horizontalTitle()) + grid.px(kLabelGap);
    }
    const double bottom = height - lineHeight - grid.px(kTickGap) - grid.px(kBottomAir);
    return {left, top, std::max(left + 1, right), std::max(top + 1, bottom)};
}

ChartScaleScene chartScaleScene(const LineChart& chart, int width, int height,
                                const ChartPixels& pixels, const ChartTextMetrics& metrics) {
    const Grid grid(pixels);
    const double lineHeight = metrics.lineHeight;
    const double halfLine = grid.half(lineHeight);
    const int divisions = chart.verticalDivisions();
    const int max = chart.verticalMax();

    ChartScaleScene scene;
    scene.whole = {0, 0, static_cast<double>(width), static_cast<double>(height)};
    scene.back = chart.backColor();
    scene.border = chart.showBorder();
    scene.axis = chart.axisColor();
    scene.lineWidth = grid.px(kLine);

    scene.plot = chartPlotArea(chart, width, height, pixels, metrics);
    const PlotArea& plot = scene.plot;

    const double headerTop = grid.px(kHeaderGap);
    if (chart.showTitle()) {
        scene.title = ChartText{chart.chartTitle(),
                                {0, headerTop, static_cast<double>(width), lineHeight},
                                ChartAlign::Centre,
                                ChartAlign::Start};
    }
    if (!chart.verticalTitle().empty()) {
        const double x = grid.px(kOuterMargin);
        scene.verticalTitle = ChartText{chart.verticalTitle(),
                                        {x, headerTop, width - x, lineHeight},
                                        ChartAlign::Start,
                                        ChartAlign::Start};
    }

    const double plotHeight = plot.bottom - plot.top;
    const double labelRight = plot.left - grid.px(kLabelGap);
    scene.steps.reserve(static_cast<std::size_t>(divisions) + 1);
    for (int k = 0; k <= divisions; ++k) {
        const double y = plot.bottom - grid.cut(plotHeight * k / divisions);
        scene.steps.push_back({y,
                               {stepLabel(k, max, divisions),
                                {0, y - halfLine, labelRight, lineHeight},
                                ChartAlign::End,
                                ChartAlign::Centre},
                               k > 0});
    }

    if (!chart.horizontalTitle().empty()) {
        const double x = plot.right + grid.px(kLabelGap);
        // Centred on the bottom axis, in a box of twice half a line: on whole pixels a pixel
        // short of a line of an odd height.
        scene.horizontalTitle = ChartText{chart.horizontalTitle(),
                                          {x, plot.bottom - halfLine, width - x, 2 * halfLine},
                                          ChartAlign::Start,
                                          ChartAlign::Centre};
    }

    const int points = chart.pointCount();
    const double slot = (plot.right - plot.left) / points;
    const double labelTop = plot.bottom + grid.px(kTickGap);
    for (int p = 0; p < points; ++p) {
        const std::string& label = chart.labelAt(p);
        if (!label.empty()) {
            scene.pointLabels.push_back(
                {label,
                 {plot.left + grid.cut(p * slot), labelTop, grid.cut(slot), lineHeight},
                 ChartAlign::Centre,
                 ChartAlign::Start});
        }
    }
    return scene;
}

ChartCurvesScene chartCurvesScene(const LineChart& chart, const PlotArea& plot,
                                  const ChartPixels& pixels, const ChartTextMetrics& metrics) {
    const Grid grid(pixels);
    const double lineHeight = metrics.lineHeight;
    const int points = chart.pointCount();
    const double slot = (plot.right - plot.left) / points;
    const double marker = grid.px(kChartMarkerSize);
    const double half = grid.half(marker);

    ChartCurvesScene scene;
    scene.axis = chart.axisColor();
    scene.lineWidth = grid.px(kLine);
    scene.curves.resize(static_cast<std::size_t>(chart.curveCount()));
    for (int curve = 0; curve < chart.curveCount(); ++curve) {
        ChartCurveScene& drawn = scene.curves[static_cast<std::size_t>(curve)];
        drawn.color = chart.colorOf(curve);
        drawn.line.reserve(static_cast<std::size_t>(points));
        drawn.markers.reserve(static_cast<std::size_t>(points));
        for (int p = 0; p < points; ++p) {
            const ChartPoint exact = pointPosition(chart, plot, curve, p);
            const ChartPoint at{grid.nearest(exact.x), grid.nearest(exact.y)};
            drawn.line.push_back(at);
            drawn.markers.push_back({at.x - half, at.y - half, marker, marker});
        }
        if (chart.showPointValues()) {
            // Centred over the marker, in a box two slots wide.
            const double reach = grid.cut(slot);
            drawn.values.reserve(static_cast<std::size_t>(points));
            for (int p = 0; p < points; ++p) {
                const ChartPoint& at = drawn.line[static_cast<std::size_t>(p)];
                drawn.values.push_back(
                    {fixedDecimals(chart.valueAt(curve, p), chart.valueDecimals()),
                     {at.x - reach, at.y - half - lineHeight, 2 * reach, lineHeight},
                     ChartAlign::Centre,
                     ChartAlign::End});
            }
        }
    }

    if (chart.showLegend()) {
        // On the header line, right-aligned with the plot: each name with its colour's square
        // before it, the last curve rightmost.
        const double top = grid.px(kHeaderGap);
        const double gap = grid.px(kLabelGap);
        double x = plot.right;
        for (int curve = chart.curveCount() - 1; curve >= 0; --curve) {
            const std::string& name = chart.nameOf(curve);
            const int nameWidth = metrics.width(name);
            x -= nameWidth;
            ChartLegendEntry entry;
            entry.color = chart.colorOf(curve);
            entry.name = {name,
                          {x, top, static_cast<double>(nameWidth), lineHeight},
                          ChartAlign::Start,
                          ChartAlign::Start};
            x -= marker + gap;
            entry.marker = {x, top + grid.half(lineHeight - marker), marker, marker};
            scene.legend.push_back(std::move(entry));
            x -= 2 * gap;
        }
    }
    return scene;
}

std::optional<MarkerHit> chartMarkerUnder(const LineChart& chart, const PlotArea& plot,
                                          const ChartPixels& pixels, double x, double y) {
    const double toTable = static_cast<double>(kTableDpi) / pixels.dpi;
    return markerAt(
        chart,
        {plot.left * toTable, plot.top * toTable, plot.right * toTable, plot.bottom * toTable},
        x * toTable, y * toTable);
}

std::optional<ChartTip> chartTipAt(const LineChart& chart, const PlotArea& plot,
                                   const ChartPixels& pixels, double x, double y) {
    const std::optional<MarkerHit> hit = chartMarkerUnder(chart, plot, pixels, x, y);
    if (!hit) {
        return std::nullopt;
    }
    return ChartTip{*hit, chart.tipText(hit->curve, hit->point), x,
                    y + Grid(pixels).px(kChartTipBelow)};
}

}  // namespace pemvora::platform
