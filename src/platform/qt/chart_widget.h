#pragma once

#include <QLabel>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "platform/line_chart.h"
#include "platform/notifier.h"

namespace pemvora::platform::qt {

// The view of a LineChart, painted by hand: the vertical scale with its labels and dotted grey
// step lines, one slot per point, each curve as straight segments with a square marker on every
// point. A change of the control only schedules a repaint, so a handler that writes hundreds of
// properties is painted once, after it returns. Everything is drawn as vectors at the screen's
// own pixel ratio, so the picture stays sharp on a high-density screen.
//
// Resting the pointer 0.3 s on a marker shows the chart's tipText for that point below the
// pointer; moving the mouse, a key or a mouse button, leaving the widget or 8 s hide it.
class ChartWidget : public QWidget {
public:
    static constexpr int kTipDelayMs = 300;
    static constexpr int kTipDurationMs = 8000;
    static constexpr int kMarkerSize = 5;  // px, side of the filled square on each point

    explicit ChartWidget(platform::LineChart& chart, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {680, 235}; }

    // The plot area inside the scale and label margins, in widget coordinates.
    [[nodiscard]] QRectF plotArea() const;
    // Where a point is drawn, in widget coordinates.
    [[nodiscard]] QPointF pointPosition(int curve, int point) const;

    struct Hit {
        int curve;
        int point;
    };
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
    [[nodiscard]] QPointF pointPosition(const QRectF& plot, int curve, int point) const;
    void showTip();
    void cancelTip();

    platform::LineChart& chart_;
    platform::Notifier::Subscription subscription_;
    QLabel* tip_;  // owned by this widget
    QTimer tipDelay_;
    QTimer tipExpiry_;
    std::optional<Hit> resting_;
    QPoint restingAt_;
};

}  // namespace pemvora::platform::qt
