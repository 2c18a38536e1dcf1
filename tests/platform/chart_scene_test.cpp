// The chart's scene as both windows draw it: the Linux window's painter places at fractions of a
// pixel at 96 dpi, the Windows window's GDI on whole pixels at its DPI. Texts are measured at a
// fixed advance per character, so that no font decides a number here.
#include "platform/chart_scene.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pemvora::platform {
namespace {

// The Linux window (QPainter) and the Windows window (GDI) at 96 and 144 dpi.
constexpr ChartPixels kPainter{96, false};
constexpr ChartPixels kGdi96{96, true};
constexpr ChartPixels kGdi144{144, true};

// `advance` px a character (not a byte: 当 is one), lines `lineHeight` px high.
ChartTextMetrics fixedMetrics(int advance, int lineHeight) {
    return {lineHeight, [advance](const std::string& text) {
                int characters = 0;
                for (const char c : text) {
                    characters += (static_cast<unsigned char>(c) & 0xC0U) != 0x80U ? 1 : 0;
                }
                return characters * advance;
            }};
}

// The window's chart: 680 x 235 at 96 dpi, 1020 x 353 at 144; 6 px a character and 13 px a
// line at 96 dpi, 9 and 19 at 144.
struct View {
    ChartPixels pixels;
    int width;
    int height;
    int advance;
    int lineHeight;
};
constexpr View kLinux{kPainter, 680, 235, 6, 13};
constexpr View kWindows96{kGdi96, 680, 235, 6, 13};
constexpr View kWindows144{kGdi144, 1020, 353, 9, 19};

// Places of fractional slots are sums of inexact doubles: near, not equal.
void expectBox(const ChartBox& box, const ChartBox& expected) {
    EXPECT_NEAR(box.x, expected.x, 1e-9);
    EXPECT_NEAR(box.y, expected.y, 1e-9);
    EXPECT_NEAR(box.width, expected.width, 1e-9);
    EXPECT_NEAR(box.height, expected.height, 1e-9);
}

void expectPlot(const PlotArea& plot, const PlotArea& expected) {
    EXPECT_DOUBLE_EQ(plot.left, expected.left);
    EXPECT_DOUBLE_EQ(plot.top, expected.top);
    EXPECT_DOUBLE_EQ(plot.right, expected.right);
    EXPECT_DOUBLE_EQ(plot.bottom, expected.bottom);
}

// The window's chart as it starts: two curves of 60 points, no titles, no legend.
class ChartSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        chart.setCurveCount(2);
        chart.setPointCount(60);
        chart.setCurrentCurve(0);
        chart.setCurveName("当前电压");
        chart.setCurveColor(kRed);
        chart.setCurrentCurve(1);
        chart.setCurveName("I");
        chart.setCurveColor(kBlue);
        preset(10, 10);
    }

    // The range presets: 0-10 V in 10 steps, 0-100 V in 20.
    void preset(int max, int divisions) {
        chart.setVerticalMax(max);
        chart.setVerticalDivisions(divisions);
    }

    void set(int curve, int point, double value) {
        chart.setCurrentCurve(curve);
        chart.setCurrentPoint(point);
        chart.setPointValue(value);
    }

    [[nodiscard]] ChartScaleScene scale(const View& view) const {
        return chartScaleScene(chart, view.width, view.height, view.pixels,
                               fixedMetrics(view.advance, view.lineHeight));
    }

    [[nodiscard]] ChartCurvesScene curves(const View& view) const {
        return chartCurvesScene(chart, scale(view).plot, view.pixels,
                                fixedMetrics(view.advance, view.lineHeight));
    }

    LineChart chart;
};

TEST_F(ChartSceneTest, ThePlotAreaAndTheScaleAtEachPresetAndDpi) {
    // The plot lies inside the widest label (8 + label + 4 px from the left at 96 dpi), 8 px
    // from the right, half a line and 4 px from the top, a line of point labels and 4 px from
    // the bottom. A step stands at its share of the plot's height from the bottom, cut to the
    // pixel on GDI; its label is right-aligned 4 px left of the axis, centred on the step.
    struct Case {
        const char* name;
        View view;
        int max;
        int divisions;
        PlotArea plot;
        int step;
        double stepY;
        const char* label;
        ChartBox labelBox;
    };
    const Case cases[] = {
        {"0-10 V, Linux",
         kLinux,
         10,
         10,
         {24, 10.5, 672, 218},
         1,
         197.25,
         "1",
         {0, 190.75, 20, 13}},
        {"0-10 V, Windows at 96 dpi",
         kWindows96,
         10,
         10,
         {24, 10, 672, 218},
         1,
         198,
         "1",
         {0, 192, 20, 13}},
        {"0-10 V, Windows at 144 dpi",
         kWindows144,
         10,
         10,
         {36, 15, 1008, 328},
         3,
         235,
         "3",
         {0, 226, 30, 19}},
        {"0-10 V, the top step",
         kWindows144,
         10,
         10,
         {36, 15, 1008, 328},
         10,
         15,
         "10",
         {0, 6, 30, 19}},
        {"0-100 V, Linux",
         kLinux,
         100,
         20,
         {30, 10.5, 672, 218},
         1,
         207.625,
         "5",
         {0, 201.125, 26, 13}},
        {"0-100 V, Windows at 96 dpi",
         kWindows96,
         100,
         20,
         {30, 10, 672, 218},
         1,
         208,
         "5",
         {0, 202, 26, 13}},
        {"0-100 V, Windows at 144 dpi",
         kWindows144,
         100,
         20,
         {45, 15, 1008, 328},
         7,
         219,
         "35",
         {0, 210, 39, 19}},
        {"0-100 V, the bottom step",
         kWindows144,
         100,
         20,
         {45, 15, 1008, 328},
         0,
         328,
         "0",
         {0, 319, 39, 19}},
        // Labels rounded half up: 7 steps of 100 are 14.29, 28.57, 42.86 ...
        {"7 steps of 100", kWindows96, 100, 7, {30, 10, 672, 218}, 3, 129, "43", {0, 123, 26, 13}},
        // A control too small for a plot keeps one of a pixel each way.
        {"a tiny control",
         {kGdi96, 30, 20, 6, 13},
         10,
         10,
         {24, 10, 25, 11},
         10,
         10,
         "10",
         {0, 4, 20, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        preset(c.max, c.divisions);
        const ChartScaleScene scene = scale(c.view);
        expectPlot(scene.plot, c.plot);
        ASSERT_EQ(scene.steps.size(), static_cast<std::size_t>(c.divisions) + 1);
        const ChartStep& step = scene.steps[static_cast<std::size_t>(c.step)];
        EXPECT_DOUBLE_EQ(step.y, c.stepY);
        EXPECT_EQ(step.label.text, c.label);
        expectBox(step.label.box, c.labelBox);
        EXPECT_EQ(step.label.horizontal, ChartAlign::End);
        EXPECT_EQ(step.label.vertical, ChartAlign::Centre);
        // A dotted line at every step but the bottom axis.
        EXPECT_EQ(step.line, c.step > 0);
        EXPECT_FALSE(scene.steps.front().line);
        EXPECT_EQ(scene.steps.back().label.text, std::to_string(c.max));
    }
}

TEST_F(ChartSceneTest, TitlesMakeRoomAboveAndBesideThePlot) {
    // A title, a legend or a vertical title puts a line of 13 px and 2 px above the plot; the
    // horizontal title stands right of the plot, centred on the bottom axis, and the plot
    // gives way to it and 4 px.
    chart.setShowTitle(true);
    chart.setChartTitle("电压0-100V");
    chart.setVerticalTitle("V");
    chart.setHorizontalTitle("t/s");
    struct Case {
        const char* name;
        View view;
        PlotArea plot;
        ChartBox title;
        ChartBox verticalTitle;
        ChartBox horizontalTitle;
    };
    const Case cases[] = {
        {"Linux",
         kLinux,
         {24, 25.5, 650, 218},
         {0, 2, 680, 13},
         {8, 2, 672, 13},
         {654, 211.5, 26, 13}},
        // On whole pixels the odd line's half is cut: the horizontal title's box is half a
        // pixel lower and a pixel shorter.
        {"Windows at 96 dpi",
         kWindows96,
         {24, 25, 650, 218},
         {0, 2, 680, 13},
         {8, 2, 672, 13},
         {654, 212, 26, 12}},
        {"Windows at 144 dpi",
         kWindows144,
         {36, 37, 975, 328},
         {0, 3, 1020, 19},
         {12, 3, 1008, 19},
         {981, 319, 39, 18}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartScaleScene scene = scale(c.view);
        expectPlot(scene.plot, c.plot);
        ASSERT_TRUE(scene.title && scene.verticalTitle && scene.horizontalTitle);
        EXPECT_EQ(scene.title->text, "电压0-100V");
        expectBox(scene.title->box, c.title);
        EXPECT_EQ(scene.title->horizontal, ChartAlign::Centre);
        expectBox(scene.verticalTitle->box, c.verticalTitle);
        EXPECT_EQ(scene.verticalTitle->horizontal, ChartAlign::Start);
        expectBox(scene.horizontalTitle->box, c.horizontalTitle);
        EXPECT_EQ(scene.horizontalTitle->vertical, ChartAlign::Centre);
    }

    // Without any of them: no texts, and the plot as high as the window allows.
    chart.setShowTitle(false);
    chart.setVerticalTitle("");
    chart.setHorizontalTitle("");
    const ChartScaleScene plain = scale(kWindows96);
    EXPECT_FALSE(plain.title || plain.verticalTitle || plain.horizontalTitle);
    expectPlot(plain.plot, {24, 10, 672, 218});
    // The legend alone also takes the header line.
    chart.setShowLegend(true);
    EXPECT_DOUBLE_EQ(scale(kWindows96).plot.top, 25);
}

TEST_F(ChartSceneTest, PointLabelsStandUnderTheirSlots) {
    // 60 slots of 10.8 px at 96 dpi; on GDI a slot's left edge and width are cut to the pixel.
    chart.setCurrentPoint(2);
    chart.setPointLabel("2s");
    chart.setCurrentPoint(59);
    chart.setPointLabel("59s");
    struct Case {
        const char* name;
        View view;
        ChartBox first;
        ChartBox last;
    };
    const Case cases[] = {
        {"Linux", kLinux, {45.6, 220, 10.8, 13}, {661.2, 220, 10.8, 13}},
        {"Windows at 96 dpi", kWindows96, {45, 220, 10, 13}, {661, 220, 10, 13}},
        {"Windows at 144 dpi", kWindows144, {68, 331, 16, 19}, {991, 331, 16, 19}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartScaleScene scene = scale(c.view);
        ASSERT_EQ(scene.pointLabels.size(), 2U);  // the empty ones are not drawn
        EXPECT_EQ(scene.pointLabels[0].text, "2s");
        EXPECT_EQ(scene.pointLabels[0].horizontal, ChartAlign::Centre);
        EXPECT_EQ(scene.pointLabels[0].vertical, ChartAlign::Start);
        expectBox(scene.pointLabels[0].box, c.first);
        EXPECT_EQ(scene.pointLabels[1].text, "59s");
        expectBox(scene.pointLabels[1].box, c.last);
    }
}

TEST_F(ChartSceneTest, TheLegendRunsRightToLeftFromThePlotsRightEdge) {
    // The last curve rightmost: its name ends on the plot's right edge, its colour's square 4 px
    // before the name, centred on the header line; 8 px before the next entry.
    chart.setShowLegend(true);
    struct Case {
        const char* name;
        View view;
        ChartBox lastName;
        ChartBox lastMarker;
        ChartBox firstName;
        ChartBox firstMarker;
    };
    const Case cases[] = {
        {"Linux", kLinux, {666, 2, 6, 13}, {657, 6, 5, 5}, {625, 2, 24, 13}, {616, 6, 5, 5}},
        {"Windows at 96 dpi",
         kWindows96,
         {666, 2, 6, 13},
         {657, 6, 5, 5},
         {625, 2, 24, 13},
         {616, 6, 5, 5}},
        // An 8 px square (5 px at 96 dpi), gaps of 6 and 12 px; the odd room around the
        // square is cut to the pixel.
        {"Windows at 144 dpi",
         kWindows144,
         {999, 3, 9, 19},
         {985, 8, 8, 8},
         {937, 3, 36, 19},
         {923, 8, 8, 8}},
        // A line of an even height: the square half a pixel lower on Linux.
        {"Linux, a line of 14 px",
         {kPainter, 680, 235, 6, 14},
         {666, 2, 6, 14},
         {657, 6.5, 5, 5},
         {625, 2, 24, 14},
         {616, 6.5, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartCurvesScene scene = curves(c.view);
        ASSERT_EQ(scene.legend.size(), 2U);
        EXPECT_EQ(scene.legend[0].name.text, "I");
        EXPECT_EQ(scene.legend[0].color, kBlue);
        expectBox(scene.legend[0].name.box, c.lastName);
        expectBox(scene.legend[0].marker, c.lastMarker);
        EXPECT_EQ(scene.legend[1].name.text, "当前电压");
        EXPECT_EQ(scene.legend[1].color, kRed);
        expectBox(scene.legend[1].name.box, c.firstName);
        expectBox(scene.legend[1].marker, c.firstMarker);
    }
    chart.setShowLegend(false);
    EXPECT_TRUE(curves(kLinux).legend.empty());
}

TEST_F(ChartSceneTest, MarkersAndValueBoxesStandOnThePoints) {
    // Point 0 of curve 0 at half the 0-10 V scale, in the middle of its 10.8 px slot; GDI puts
    // it on the nearest pixel. The marker is centred on it; the value stands above the marker,
    // centred in a box two slots wide (cut to the pixel on GDI).
    chart.setShowPointValues(true);
    set(0, 0, 5);
    set(1, 59, 12);  // above the scale: on the top edge
    struct Case {
        const char* name;
        View view;
        ChartPoint point;
        ChartBox marker;
        ChartBox value;
        ChartPoint top;  // curve 1's last point
    };
    const Case cases[] = {
        {"Linux",
         kLinux,
         {29.4, 114.25},
         {26.9, 111.75, 5, 5},
         {18.6, 98.75, 21.6, 13},
         {666.6, 10.5}},
        {"Windows at 96 dpi", kWindows96, {29, 114}, {27, 112, 5, 5}, {19, 99, 20, 13}, {667, 10}},
        // An 8 px square, 4 px of it left of and above the point; slots of 16.2 px.
        {"Windows at 144 dpi",
         kWindows144,
         {44, 172},
         {40, 168, 8, 8},
         {28, 149, 32, 19},
         {1000, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ChartCurvesScene scene = curves(c.view);
        ASSERT_EQ(scene.curves.size(), 2U);
        const ChartCurveScene& first = scene.curves[0];
        EXPECT_EQ(first.color, kRed);
        ASSERT_EQ(first.line.size(), 60U);
        ASSERT_EQ(first.markers.size(), 60U);
        ASSERT_EQ(first.values.size(), 60U);
        EXPECT_NEAR(first.line[0].x, c.point.x, 1e-9);
        EXPECT_DOUBLE_EQ(first.line[0].y, c.point.y);
        expectBox(first.markers[0], c.marker);
        EXPECT_EQ(first.values[0].text, "5.000");
        expectBox(first.values[0].box, c.value);
        EXPECT_EQ(first.values[0].horizontal, ChartAlign::Centre);
        EXPECT_EQ(first.values[0].vertical, ChartAlign::End);
        EXPECT_NEAR(scene.curves[1].line[59].x, c.top.x, 1e-9);
        EXPECT_DOUBLE_EQ(scene.curves[1].line[59].y, c.top.y);
        EXPECT_EQ(scene.curves[1].values[59].text, "12.000");
    }
    chart.setShowPointValues(false);
    EXPECT_TRUE(curves(kLinux).curves[0].values.empty());
}

TEST_F(ChartSceneTest, LinesGrowWithTheDpi) {
    EXPECT_DOUBLE_EQ(scale(kLinux).lineWidth, 1);
    EXPECT_DOUBLE_EQ(scale(kWindows96).lineWidth, 1);
    EXPECT_DOUBLE_EQ(scale(kWindows144).lineWidth, 2);
    EXPECT_DOUBLE_EQ(curves(kWindows144).lineWidth, 2);
}

TEST_F(ChartSceneTest, TheTipOfTheMarkerUnderThePointerAtThePlotsEdges) {
    // Curve 0's first point on the bottom edge under curve 1's (0.1 higher, 2 px at 96 dpi:
    // the markers overlap, the curve drawn last wins); curve 1's last point above the scale, on
    // the top edge. The tip's top left is 20 px (at 96 dpi) below the pointer, wherever that
    // lies.
    chart.setTipTemplate("U=${v} V");
    set(0, 0, 0);
    set(1, 0, 0.1);
    set(1, 59, 12);
    struct Case {
        const char* name;
        View view;
        double x;
        double y;
        std::optional<MarkerHit> hit;
        const char* text;
        double tipX;
        double tipY;
    };
    const Case cases[] = {
        // Linux: plot (24, 10.5)-(672, 218), slots of 10.8 px, a marker's reach 3.5 px.
        {"Linux, the bottom left point", kLinux, 29, 217, MarkerHit{1, 0}, "U=0.100 V", 29, 237},
        {"Linux, below the plot: curve 0's marker alone", kLinux, 29, 221, MarkerHit{0, 0},
         "U=0.000 V", 29, 241},
        {"Linux, left of the reach", kLinux, 25, 217, std::nullopt, "", 0, 0},
        {"Linux, the top right point", kLinux, 670, 7, MarkerHit{1, 59}, "U=12.000 V", 670, 27},
        {"Linux, above the reach", kLinux, 667, 6.9, std::nullopt, "", 0, 0},
        {"Linux, right of the reach", kLinux, 670.2, 10.5, std::nullopt, "", 0, 0},
        {"Linux, between the curves", kLinux, 300, 100, std::nullopt, "", 0, 0},
        // Windows at 96 dpi: the same, the plot's top on 10.
        {"Windows at 96 dpi, the top right point", kWindows96, 670, 7, MarkerHit{1, 59},
         "U=12.000 V", 670, 27},
        {"Windows at 96 dpi, right of the reach", kWindows96, 671, 10, std::nullopt, "", 0, 0},
        // Windows at 144 dpi: the pointer is taken at 96 dpi (x 2/3), where the reach is 3.5
        // px; the tip goes 30 px below it.
        {"Windows at 144 dpi, the top right point", kWindows144, 1005, 15, MarkerHit{1, 59},
         "U=12.000 V", 1005, 45},
        {"Windows at 144 dpi, right of the reach", kWindows144, 1006, 15, std::nullopt, "", 0, 0},
        {"Windows at 144 dpi, the bottom left point", kWindows144, 44, 328, MarkerHit{1, 0},
         "U=0.100 V", 44, 358},
        {"Windows at 144 dpi, below the reach", kWindows144, 44, 334, std::nullopt, "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlotArea plot = scale(c.view).plot;
        EXPECT_EQ(chartMarkerUnder(chart, plot, c.view.pixels, c.x, c.y), c.hit);
        const std::optional<ChartTip> tip = chartTipAt(chart, plot, c.view.pixels, c.x, c.y);
        ASSERT_EQ(tip.has_value(), c.hit.has_value());
        if (tip) {
            EXPECT_EQ(tip->hit, *c.hit);
            EXPECT_EQ(tip->text, c.text);
            EXPECT_DOUBLE_EQ(tip->x, c.tipX);
            EXPECT_DOUBLE_EQ(tip->y, c.tipY);
        }
    }
}

}  // namespace
}  // namespace pemvora::platform
