#pragma once

#include <QImage>
#include <QLabel>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/chart_geometry.h"
#include "platform/chart_scene.h"
#include "platform/line_chart.h"
#include "platform/notifier.h"

namespace pemvora::platform::qt {

// The view of a LineChart, painted by hand: the vertical scale with its labels and dotted grey
// step lines, one slot per point, each curve as straight segments with a square marker on every
// point. A change of the control only schedules a repaint, so a handler that writes hundreds of
// properties is painted once, after it returns; writes that leave the chart as it was painted
// schedule none. Everything is drawn as vectors at the screen's own pixel ratio, so the picture
// stays sharp on a high-density screen.
//
// What lies under the curves (background, scale, labels, titles, axes) changes only with the
// chart's settings, the widget's size, font and palette, and the pixel ratio: painted onto an
// image (the window's backing store), it is drawn once into a picture of the target's own
// format and copied from there at each paint, as long as all of those stay as they were. At a
// fractional pixel ratio, and onto other devices, it is drawn afresh each time.
//
// Resting the pointer 0.3 s on a marker shows the chart's tipText for that point below the
// pointer, for the marker found under the pointer when the 0.3 s end (the curves may have
// scrolled meanwhile); moving the mouse, a key or a mouse button, leaving the widget or 8 s
// hide it. The two timers are children named "tipDelay" and "tipExpiry".
class ChartWidget : public QWidget {
public:
    static constexpr int kTipDelayMs = platform::kChartTipDelayMs;
    static constexpr int kTipDurationMs = platform::kChartTipDurationMs;
    static constexpr int kMarkerSize = platform::kChartMarkerSize;

    explicit ChartWidget(platform::LineChart& chart, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {680, 235}; }

    // The plot area inside the scale and label margins, in widget coordinates.
    [[nodiscard]] QRectF plotArea() const;
    // Where a point is drawn, in widget coordinates.
    [[nodiscard]] QPointF pointPosition(int curve, int point) const;

    using Hit = platform::MarkerHit;
    // The marker under `pos`, the curve drawn last winning where markers overlap.
    [[nodiscard]] std::optional<Hit> markerAt(QPoint pos) const;

    // The tooltip text on screen now, empty while none is shown.
    [[nodiscard]] QString shownTip() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Everything the scale layer's pixels depend on.
    struct ScaleKey {
        QSize size;
        qreal pixelRatio = 0;
        QImage::Format format = QImage::Format_Invalid;
        QFont font;
        QColor back;
        QColor axis;
        bool border = false;
        bool title = false;
        std::string chartTitle;
        std::string verticalTitle;
        std::string horizontalTitle;
        int max = 0;
        int divisions = 0;
        std::vector<std::string> labels;
        bool operator==(const ScaleKey&) const = default;
    };

    [[nodiscard]] ScaleKey scaleKey(QImage::Format format, qreal pixelRatio) const;
    // The plot area for the widget's size and font.
    [[nodiscard]] platform::PlotArea plot() const;
    // What lies under the curves, for the widget's size and font.
    [[nodiscard]] platform::ChartScaleScene scaleScene() const;
    // Draws what lies under the curves; returns the plot area.
    platform::PlotArea paintScale(QPainter& painter) const;
    // Draws the curves, their markers and values, and the legend over it.
    void paintCurves(QPainter& painter, const platform::PlotArea& plot) const;
    void showTip();
    void cancelTip();

    platform::LineChart& chart_;
    platform::Notifier::Subscription subscription_;
    QLabel* tip_;  // owned by this widget
    QTimer tipDelay_;
    QTimer tipExpiry_;
    std::optional<Hit> resting_;
    QPoint restingAt_;
    std::uint64_t paintedRevision_ = 0;  // the chart's revision at the last paint
    ScaleKey scaleKey_;                  // of scale_
    QImage scale_;
    platform::PlotArea scalePlot_;  // the plot area scale_ was drawn for
};

}  // namespace pemvora::platform::qt
