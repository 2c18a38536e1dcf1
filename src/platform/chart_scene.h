#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/chart_geometry.h"
#include "platform/color.h"
#include "platform/line_chart.h"

namespace pemvora::platform {

// What a view of a LineChart draws and where, decided once for every view: the view strokes
// the lines, fills the boxes and draws the texts the scene lists, in the order listed, and
// measures its texts with its own font. Coordinates are the view's pixels, y growing downwards.
//
// The picture's lengths (margins, marker, lines, the tip's offset) are given at 96 dpi. A view
// that draws on whole device pixels (GDI) asks for them at its DPI and for every place rounded
// as it draws; a view whose painter scales and places at fractions of a pixel itself (QPainter)
// asks for them at 96 dpi and unrounded.
struct ChartPixels {
    int dpi = 96;
    bool whole = false;
};

// How the view measures a text in the chart's font: its advance, and the height of a line.
struct ChartTextMetrics {
    int lineHeight = 0;
    std::function<int(const std::string&)> width;
};

// A box by its top left corner and its size.
struct ChartBox {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const ChartBox&, const ChartBox&) = default;
};

enum class ChartAlign { Start, Centre, End };

// A text on one line, in the axis colour, aligned inside its box (left, centre or right;
// top, centre or bottom). A text wider or higher than its box is cut at the box's edges by
// the Qt painter and not by GDI, as each has drawn it so far.
struct ChartText {
    std::string text;
    ChartBox box;
    ChartAlign horizontal = ChartAlign::Start;
    ChartAlign vertical = ChartAlign::Start;
};

// One step of the vertical scale: its level, its label right-aligned against the axis and
// centred on the level, and above step 0 a dotted grey line across the plot at the level.
struct ChartStep {
    double y = 0;
    ChartText label;
    bool line = false;
};

// What lies under the curves: it changes only with the chart's settings, the view's size,
// font and DPI.
struct ChartScaleScene {
    ChartBox whole;             // the control, filled with `back`
    std::optional<Color> back;  // none: the system's button face
    bool border = false;        // a frame of `lineWidth` just inside `whole`
    Color axis = 0;             // the axes, the border and every text
    Color stepColor = kGrey;    // the dotted step lines
    double lineWidth = 1;       // of the axes and the border
    PlotArea plot;              // the axes along its left and bottom edges
    std::optional<ChartText> title;
    std::optional<ChartText> verticalTitle;
    std::optional<ChartText> horizontalTitle;
    std::vector<ChartStep> steps;        // from step 0 at the bottom up
    std::vector<ChartText> pointLabels;  // the point labels that are not empty
};

struct ChartCurveScene {
    Color color = 0;
    std::vector<ChartPoint> line;   // straight segments through every point, left to right
    std::vector<ChartBox> markers;  // a filled square on every point
    std::vector<ChartText> values;  // above each marker, when the chart shows point values
};

// A legend entry: the curve's colour in a square, its name to the right of it.
struct ChartLegendEntry {
    Color color = 0;
    ChartBox marker;
    ChartText name;
};

// What is drawn over the scale: the curves, later ones over earlier ones, then the legend.
struct ChartCurvesScene {
    Color axis = 0;        // the values and the names
    double lineWidth = 1;  // of the curves
    std::vector<ChartCurveScene> curves;
    std::vector<ChartLegendEntry>
        legend;  // right to left from the plot's right edge, the last curve first
};

// The plot area of `chart` in a view of `width` × `height` pixels: inside the scale's labels
// and the titles. The plot of chartScaleScene, without the rest of the scene.
PlotArea chartPlotArea(const LineChart& chart, int width, int height, const ChartPixels& pixels,
                       const ChartTextMetrics& metrics);

// The scale of `chart` in a view of `width` × `height` pixels.
ChartScaleScene chartScaleScene(const LineChart& chart, int width, int height,
                                const ChartPixels& pixels, const ChartTextMetrics& metrics);

// The curves and the legend of `chart` over the plot area of its scale scene.
ChartCurvesScene chartCurvesScene(const LineChart& chart, const PlotArea& plot,
                                  const ChartPixels& pixels, const ChartTextMetrics& metrics);

// The marker under the view's pixel (x, y) in the plot area of its scale scene. Its size and
// slack are lengths at 96 dpi: the pointer is taken there.
std::optional<MarkerHit> chartMarkerUnder(const LineChart& chart, const PlotArea& plot,
                                          const ChartPixels& pixels, double x, double y);

// The point tip for the pointer at (x, y): the text of the point whose marker is under it and
// the tip's top left corner, kChartTipBelow below the pointer, in the view's pixels. None
// when no marker is under the pointer.
struct ChartTip {
    MarkerHit hit;
    std::string text;
    double x = 0;
    double y = 0;
};
std::optional<ChartTip> chartTipAt(const LineChart& chart, const PlotArea& plot,
                                   const ChartPixels& pixels, double x, double y);

}  // namespace pemvora::platform
