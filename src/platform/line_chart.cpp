/*
 * Holds the data of a chart as curves of values plus one row of labels that they share. Every
 * curve has exactly pointCount_ values and there are as many labels, and the selected curve and
 * point stay in range; the setters keep this so, which lets the per-curve and per-point ones index
 * without a check. Most setters bring their argument into range and pass it to store(), which
 * decides whether the revision moves. Selecting a curve or point only notifies.
 */
#include "platform/line_chart.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "platform/number_text.h"

namespace pemvora::platform {
namespace {

constexpr std::string_view kValuePlaceholder = "${v}";

int clampTo(int value, int low, int high) {
    return std::clamp(value, low, high);
}

}  // namespace

template <typename T>
void LineChart::store(T& field, T value) {
    // Compared before the move, since the old value is gone afterwards. The notification stands
    // outside the condition because observers are told of every write, while the revision counts
    // only real changes.
    if (!(field == value)) {
        field = std::move(value);
        ++revision_;
    }
    changed.notify();
}

// One zero and one label match the initial pointCount_ of 1.
LineChart::LineChart() : curves_(1), labels_(1) {
    curves_[0].values.assign(1, 0.0);
}

void LineChart::setCurveCount(int count) {
    const auto n = static_cast<std::size_t>(clampTo(count, 1, kMaxCurves));
    if (n != curves_.size()) {
        Curve blank;
        // New curves need as many zeros as the others have values, or the selected point could lie
        // past their end.
        blank.values.assign(static_cast<std::size_t>(pointCount_), 0.0);
        curves_.resize(n, blank);
        ++revision_;
    }
    // The selected curve may just have been dropped, so the selection returns to the first, even
    // when the count stays the same.
    currentCurve_ = 0;
    changed.notify();
}

void LineChart::setCurrentCurve(int curve) {
    currentCurve_ = curve >= 0 && curve < curveCount() ? curve : 0;
    changed.notify();
}

void LineChart::setCurveName(std::string name) {
    store(curves_[sel()].name, std::move(name));
}

void LineChart::setCurveColor(Color color) {
    store(curves_[sel()].color, color);
}

void LineChart::setPointCount(int count) {
    const int before = pointCount_;
    pointCount_ = clampTo(count, 1, kMaxPoints);
    if (pointCount_ != before) {
        ++revision_;
    }
    // Curves and labels are resized together: going from 3 points to 5 appends two zeros to every
    // curve and two empty labels.
    const auto n = static_cast<std::size_t>(pointCount_);
    for (Curve& curve : curves_) {
        curve.values.resize(n, 0.0);
    }
    labels_.resize(n);
    currentPoint_ = 0;
    changed.notify();
}

void LineChart::setCurrentPoint(int point) {
    currentPoint_ = point >= 0 && point < pointCount_ ? point : 0;
    changed.notify();
}

double LineChart::storedValue(double value) {
    // NaN fails every comparison, so it becomes 0 with the negative values (and -0 with them).
    if (value > kMaxValue) {
        return kMaxValue;
    }
    return value > 0.0 ? value : 0.0;
}

void LineChart::setPointValue(double value) {
    // The value is limited before store() compares it, so writing 20000000 and then 30000000 moves
    // the revision at most once. A NaN let through would differ from itself and count as a change
    // at every write.
    store(curves_[sel()].values[point()], storedValue(value));
}

void LineChart::setPointLabel(std::string label) {
    store(labels_[point()], std::move(label));
}

void LineChart::setVerticalMax(int max) {
    store(verticalMax_, clampTo(max, 0, kMaxVertical));
}

void LineChart::setVerticalDivisions(int divisions) {
    store(verticalDivisions_, clampTo(divisions, 1, kMaxDivisions));
}

void LineChart::setShowTitle(bool show) {
    store(showTitle_, show);
}

void LineChart::setChartTitle(std::string title) {
    store(chartTitle_, std::move(title));
}

void LineChart::setShowLegend(bool show) {
    store(showLegend_, show);
}

void LineChart::setHorizontalTitle(std::string title) {
    store(horizontalTitle_, std::move(title));
}

void LineChart::setVerticalTitle(std::string title) {
    store(verticalTitle_, std::move(title));
}

void LineChart::setAxisColor(Color color) {
    store(axisColor_, color);
}

void LineChart::setValueDecimals(int decimals) {
    store(valueDecimals_, clampTo(decimals, 0, 9));
}

void LineChart::setShowPointValues(bool show) {
    store(showPointValues_, show);
}

void LineChart::setTipTemplate(std::string tip) {
    store(tipTemplate_, std::move(tip));
}

void LineChart::setShowBorder(bool show) {
    store(showBorder_, show);
}

void LineChart::setBackColor(std::optional<Color> color) {
    store(backColor_, color);
}

double LineChart::valueAt(int curve, int point) const {
    return curves_[static_cast<std::size_t>(curve)].values[static_cast<std::size_t>(point)];
}

Color LineChart::colorOf(int curve) const {
    return curves_[static_cast<std::size_t>(curve)].color;
}

const std::string& LineChart::nameOf(int curve) const {
    return curves_[static_cast<std::size_t>(curve)].name;
}

const std::string& LineChart::labelAt(int point) const {
    return labels_[static_cast<std::size_t>(point)];
}

std::string LineChart::tipText(int curve, int point) const {
    const std::string value = fixedDecimals(valueAt(curve, point), valueDecimals_);
    std::string text;
    std::size_t from = 0;
    for (;;) {
        // The search runs over the template and resumes behind the placeholder, so inserted text
        // is never searched again. With the value 2.5 and one decimal, "${v} of ${v}" becomes "2.5
        // of 2.5".
        const std::size_t at = tipTemplate_.find(kValuePlaceholder, from);
        if (at == std::string::npos) {
            break;
        }
        text.append(tipTemplate_, from, at - from);
        text += value;
        from = at + kValuePlaceholder.size();
    }
    // The rest after the last placeholder, or the whole template when it has none.
    text.append(tipTemplate_, from);
    return text;
}

}  // namespace pemvora::platform
