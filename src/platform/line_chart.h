#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/notifier.h"

namespace pemvora::platform {

// A line chart of `curveCount` curves with `pointCount` points each, every point a double.
// The per-curve properties (curveName, curveColor) address the curve that `currentCurve`
// selects; the per-point ones (pointValue, pointLabel) the point that `currentPoint` selects on
// that curve. Curves and points are numbered from 0; point 0 is the leftmost.
//
// Every write raises `changed`, also one that stores what was already there; revision() moves
// only with a write that changed what is stored, so that a view repaints only then. The view
// reads the whole picture through the const accessors below.
class LineChart {
public:
    static constexpr int kMaxCurves = 100;
    static constexpr int kMaxPoints = 100;
    static constexpr int kMaxVertical = 10000000;
    static constexpr double kMaxValue = 10000000.0;
    static constexpr int kMaxDivisions = 100;

    // One curve of one point, scale 0..100 in 10 steps; the window loads its own settings.
    LineChart();
    LineChart(const LineChart&) = delete;
    LineChart& operator=(const LineChart&) = delete;

    // Clamped to 1..100. Rewriting the present count keeps every curve and point; a larger count
    // adds unnamed black curves of zeros, a smaller one drops the last curves. Selects curve 0.
    [[nodiscard]] int curveCount() const { return static_cast<int>(curves_.size()); }
    void setCurveCount(int count);

    // A value outside 0..curveCount-1 selects curve 0.
    [[nodiscard]] int currentCurve() const { return currentCurve_; }
    void setCurrentCurve(int curve);

    [[nodiscard]] std::string curveName() const { return curves_[sel()].name; }
    void setCurveName(std::string name);

    [[nodiscard]] Color curveColor() const { return curves_[sel()].color; }
    void setCurveColor(Color color);

    // Clamped to 1..100 for every curve: points kept from the left, new ones 0. Selects point 0.
    [[nodiscard]] int pointCount() const { return pointCount_; }
    void setPointCount(int count);

    // A value outside 0..pointCount-1 selects point 0.
    [[nodiscard]] int currentPoint() const { return currentPoint_; }
    void setCurrentPoint(int point);

    // A negative value or NaN is stored as 0, one above 10000000 as 10000000.
    [[nodiscard]] double pointValue() const { return curves_[sel()].values[point()]; }
    void setPointValue(double value);
    // What setPointValue(value) stores.
    [[nodiscard]] static double storedValue(double value);

    // The text under the selected point's slot.
    void setPointLabel(std::string label);

    // The value at the top of the vertical scale, clamped to 0..10000000.
    [[nodiscard]] int verticalMax() const { return verticalMax_; }
    void setVerticalMax(int max);

    // Equal steps of the vertical scale, clamped to 1..100.
    [[nodiscard]] int verticalDivisions() const { return verticalDivisions_; }
    void setVerticalDivisions(int divisions);

    // Settings stored as written.
    [[nodiscard]] bool showTitle() const { return showTitle_; }
    void setShowTitle(bool show);
    [[nodiscard]] const std::string& chartTitle() const { return chartTitle_; }
    void setChartTitle(std::string title);
    [[nodiscard]] bool showLegend() const { return showLegend_; }
    void setShowLegend(bool show);
    [[nodiscard]] const std::string& horizontalTitle() const { return horizontalTitle_; }
    void setHorizontalTitle(std::string title);
    [[nodiscard]] const std::string& verticalTitle() const { return verticalTitle_; }
    void setVerticalTitle(std::string title);
    [[nodiscard]] Color axisColor() const { return axisColor_; }
    void setAxisColor(Color color);
    // Decimals of a point value printed as text (tooltip, point values), clamped to 0..9.
    [[nodiscard]] int valueDecimals() const { return valueDecimals_; }
    void setValueDecimals(int decimals);
    [[nodiscard]] bool showPointValues() const { return showPointValues_; }
    void setShowPointValues(bool show);
    // The tooltip text; "${v}" stands for the point's value.
    void setTipTemplate(std::string tip);
    [[nodiscard]] bool showBorder() const { return showBorder_; }
    void setShowBorder(bool show);
    // No value means the system's button-face colour.
    [[nodiscard]] std::optional<Color> backColor() const { return backColor_; }
    void setBackColor(std::optional<Color> color);

    // For the view: the whole picture without moving the selection. Indices must be in range.
    [[nodiscard]] double valueAt(int curve, int point) const;
    [[nodiscard]] Color colorOf(int curve) const;
    [[nodiscard]] const std::string& nameOf(int curve) const;
    [[nodiscard]] const std::string& labelAt(int point) const;

    // The tooltip of a point: tipTemplate with every "${v}" replaced by its value in fixed
    // notation with valueDecimals decimals.
    [[nodiscard]] std::string tipText(int curve, int point) const;

    // Counts the writes that changed a stored property (moving the selection is none): equal
    // revisions mean an equal picture.
    [[nodiscard]] std::uint64_t revision() const { return revision_; }

    Notifier changed;

private:
    // Writes `value` into `field`, counts a change when it differs, and notifies.
    template <typename T>
    void store(T& field, T value);

    struct Curve {
        std::string name;
        Color color = 0;
        std::vector<double> values;
    };

    [[nodiscard]] std::size_t sel() const { return static_cast<std::size_t>(currentCurve_); }
    [[nodiscard]] std::size_t point() const { return static_cast<std::size_t>(currentPoint_); }

    std::vector<Curve> curves_;
    std::vector<std::string> labels_;
    int pointCount_ = 1;
    int currentCurve_ = 0;
    int currentPoint_ = 0;
    int verticalMax_ = 100;
    int verticalDivisions_ = 10;

    bool showTitle_ = false;
    std::string chartTitle_;
    bool showLegend_ = false;
    std::string horizontalTitle_;
    std::string verticalTitle_;
    Color axisColor_ = 0;
    int valueDecimals_ = 3;
    bool showPointValues_ = false;
    std::string tipTemplate_ = "${v}";
    bool showBorder_ = false;
    std::optional<Color> backColor_;
    std::uint64_t revision_ = 0;
};

}  // namespace pemvora::platform
