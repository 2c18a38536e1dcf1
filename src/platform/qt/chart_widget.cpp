#include "platform/qt/chart_widget.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/number_text.h"
#include "platform/qt/qt_conversions.h"

namespace pemvora::platform::qt {
namespace {

// Margins around the plot, in px.
constexpr int kLabelGap = 4;     // between a scale label and the vertical axis
constexpr int kOuterMargin = 8;  // left of the labels, right of the plot
constexpr int kTickGap = 2;      // between the plot and a point label
constexpr int kCopyBand = 64;    // device lines of the scale layer copied at a time

// k * max / divisions rounded half up, in whole numbers: the label of scale step k.
std::int64_t stepValue(int k, int max, int divisions) {
    const std::int64_t twice = 2 * static_cast<std::int64_t>(k) * max;
    return (twice + divisions) / (2 * static_cast<std::int64_t>(divisions));
}

int widestLabel(const QFontMetrics& metrics, const platform::LineChart& chart) {
    int widest = metrics.horizontalAdvance(QStringLiteral("0"));
    const int divisions = chart.verticalDivisions();
    for (int k = 1; k <= divisions; ++k) {
        const std::string label = platform::intToText(stepValue(k, chart.verticalMax(), divisions));
        widest = std::max(widest, metrics.horizontalAdvance(toQString(label)));
    }
    return widest;
}

}  // namespace

ChartWidget::ChartWidget(platform::LineChart& chart, QWidget* parent)
    : QWidget(parent), chart_(chart), tip_(new QLabel(this, Qt::ToolTip)) {
    // Every paint fills the whole widget first, so what lies behind it need not be painted.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // A write of what the chart already held asks for no repaint: the sampling tick rewrites
    // every point, and once a steady or a silent meter has filled the chart nothing changes.
    subscription_ = chart_.changed.subscribe([this] {
        if (chart_.revision() != paintedRevision_) {
            update();
        }
    });

    tip_->setTextFormat(Qt::PlainText);
    tip_->setPalette(QToolTip::palette());
    tip_->setFont(QToolTip::font());
    tip_->setForegroundRole(QPalette::ToolTipText);
    tip_->setBackgroundRole(QPalette::ToolTipBase);
    tip_->setAutoFillBackground(true);
    tip_->setFrameStyle(QFrame::Box | QFrame::Plain);
    tip_->setMargin(2);
    tip_->hide();

    // Children by name, so that a test can end the delay and the expiry without waiting.
    tipDelay_.setParent(this);
    tipDelay_.setObjectName("tipDelay");
    tipExpiry_.setParent(this);
    tipExpiry_.setObjectName("tipExpiry");
    tipDelay_.setSingleShot(true);
    tipDelay_.setInterval(kTipDelayMs);
    connect(&tipDelay_, &QTimer::timeout, this, [this] { showTip(); });
    tipExpiry_.setSingleShot(true);
    tipExpiry_.setInterval(kTipDurationMs);
    connect(&tipExpiry_, &QTimer::timeout, this, [this] { cancelTip(); });
}

QString ChartWidget::shownTip() const {
    return tip_->isVisible() ? tip_->text() : QString();
}

QRectF ChartWidget::plotArea() const {
    const QFontMetrics metrics(font());
    const int lineHeight = metrics.height();
    double top = lineHeight / 2.0 + 4;  // half a label above the top step, and a little air
    if (chart_.showTitle() || chart_.showLegend() || !chart_.verticalTitle().empty()) {
        top += lineHeight + 2;
    }
    const double left = kOuterMargin + widestLabel(metrics, chart_) + kLabelGap;
    double right = width() - kOuterMargin;
    if (!chart_.horizontalTitle().empty()) {
        right -= metrics.horizontalAdvance(toQString(chart_.horizontalTitle())) + kLabelGap;
    }
    const double bottom = height() - lineHeight - kTickGap - 2;
    return {QPointF(left, top), QPointF(std::max(left + 1, right), std::max(top + 1, bottom))};
}

QPointF ChartWidget::pointPosition(int curve, int point) const {
    return pointPosition(plotArea(), curve, point);
}

platform::PlotArea ChartWidget::plotAreaOf(const QRectF& plot) {
    return {plot.left(), plot.top(), plot.right(), plot.bottom()};
}

QPointF ChartWidget::pointPosition(const QRectF& plot, int curve, int point) const {
    const platform::ChartPoint at = platform::pointPosition(chart_, plotAreaOf(plot), curve, point);
    return {at.x, at.y};
}

std::optional<ChartWidget::Hit> ChartWidget::markerAt(QPoint pos) const {
    return platform::markerAt(chart_, plotAreaOf(plotArea()), pos.x(), pos.y());
}

ChartWidget::ScaleKey ChartWidget::scaleKey(QImage::Format format, qreal pixelRatio) const {
    ScaleKey key{.size = size(),
                 .pixelRatio = pixelRatio,
                 .format = format,
                 .font = font(),
                 .back = chart_.backColor() ? toQColor(*chart_.backColor())
                                            : palette().color(QPalette::Button),
                 .axis = toQColor(chart_.axisColor()),
                 .border = chart_.showBorder(),
                 .title = chart_.showTitle(),
                 .chartTitle = chart_.chartTitle(),
                 .verticalTitle = chart_.verticalTitle(),
                 .horizontalTitle = chart_.horizontalTitle(),
                 .max = chart_.verticalMax(),
                 .divisions = chart_.verticalDivisions(),
                 .labels = {}};
    key.labels.reserve(static_cast<std::size_t>(chart_.pointCount()));
    for (int p = 0; p < chart_.pointCount(); ++p) {
        key.labels.push_back(chart_.labelAt(p));
    }
    return key;
}

void ChartWidget::paintEvent(QPaintEvent* /*event*/) {
    paintedRevision_ = chart_.revision();
    QPainter painter(this);
    const QPaintDevice* target = painter.paintEngine()->paintDevice();
    const qreal ratio = devicePixelRatioF();
    QRectF plot;
    if (target != nullptr && target->devType() == QInternal::Image && ratio == std::floor(ratio)) {
        ScaleKey key = scaleKey(static_cast<const QImage*>(target)->format(), ratio);
        if (scale_.isNull() || !(key == scaleKey_)) {
            scale_ = QImage((QSizeF(size()) * ratio).toSize(), key.format);
            scale_.setDevicePixelRatio(ratio);
            QPainter layer(&scale_);
            layer.setFont(font());
            scalePlot_ = paintScale(layer);
            scaleKey_ = std::move(key);
        }
        // A copy, not a blend: the layer is opaque, and its pixels then replace the target's
        // line by line instead of being tested pixel by pixel. In bands of kCopyBand lines:
        // Qt hands a copy of more than about 96 lines to its thread pool in pieces, and waking
        // those threads cost more than the whole copy (a third of the window's CPU with a
        // silent meter).
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        for (int y = 0; y < scale_.height(); y += kCopyBand) {
            const int band = std::min(kCopyBand, scale_.height() - y);
            painter.drawImage(QRectF(0, y / ratio, width(), band / ratio), scale_,
                              QRectF(0, y, scale_.width(), band));
        }
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        plot = scalePlot_;
    } else {
        plot = paintScale(painter);
    }
    paintCurves(painter, plot);
}

QRectF ChartWidget::paintScale(QPainter& painter) const {
    const QRect whole = rect();
    const QColor back =
        chart_.backColor() ? toQColor(*chart_.backColor()) : palette().color(QPalette::Button);
    painter.fillRect(whole, back);

    const QFontMetrics metrics(font());
    const QRectF plot = plotArea();
    const QColor axis = toQColor(chart_.axisColor());
    const int lineHeight = metrics.height();

    if (chart_.showBorder()) {
        painter.setPen(QPen(axis, 1));
        painter.drawRect(whole.adjusted(0, 0, -1, -1));
    }
    if (chart_.showTitle()) {
        painter.setPen(axis);
        painter.drawText(QRectF(0, 2, width(), lineHeight), Qt::AlignHCenter | Qt::AlignTop,
                         toQString(chart_.chartTitle()));
    }
    if (!chart_.verticalTitle().empty()) {
        painter.setPen(axis);
        painter.drawText(QRectF(kOuterMargin, 2, width(), lineHeight), Qt::AlignLeft | Qt::AlignTop,
                         toQString(chart_.verticalTitle()));
    }

    // Scale: labels right-aligned against the axis, each centred on its step level, and a
    // dotted grey line across the plot at every step.
    const int divisions = chart_.verticalDivisions();
    const double labelRight = plot.left() - kLabelGap;
    const QPen stepPen(toQColor(platform::kGrey), 1, Qt::DotLine);
    for (int k = 0; k <= divisions; ++k) {
        const double y = plot.bottom() - plot.height() * k / divisions;
        const std::string label =
            k == 0 ? "0" : platform::intToText(stepValue(k, chart_.verticalMax(), divisions));
        painter.setPen(axis);
        painter.drawText(QRectF(0, y - lineHeight / 2.0, labelRight, lineHeight),
                         Qt::AlignRight | Qt::AlignVCenter, toQString(label));
        if (k > 0) {
            painter.setPen(stepPen);
            painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }
    }
    painter.setPen(QPen(axis, 1));
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    if (!chart_.horizontalTitle().empty()) {
        painter.drawText(
            QRectF(plot.right() + kLabelGap, plot.bottom() - lineHeight / 2.0, width(), lineHeight),
            Qt::AlignLeft | Qt::AlignVCenter, toQString(chart_.horizontalTitle()));
    }

    // Point slots and their labels.
    const int points = chart_.pointCount();
    const double slot = plot.width() / points;
    for (int p = 0; p < points; ++p) {
        const std::string& label = chart_.labelAt(p);
        if (!label.empty()) {
            painter.drawText(
                QRectF(plot.left() + p * slot, plot.bottom() + kTickGap, slot, lineHeight),
                Qt::AlignHCenter | Qt::AlignTop, toQString(label));
        }
    }
    return plot;
}

void ChartWidget::paintCurves(QPainter& painter, const QRectF& plot) const {
    const QFontMetrics metrics(font());
    const QColor axis = toQColor(chart_.axisColor());
    const int lineHeight = metrics.height();
    const int points = chart_.pointCount();
    const double slot = plot.width() / points;

    // Curves, later ones over earlier ones.
    std::vector<QPointF> line(static_cast<std::size_t>(points));
    const double half = kMarkerSize / 2.0;
    for (int curve = 0; curve < chart_.curveCount(); ++curve) {
        const QColor colour = toQColor(chart_.colorOf(curve));
        for (int p = 0; p < points; ++p) {
            line[static_cast<std::size_t>(p)] = pointPosition(plot, curve, p);
        }
        painter.setPen(QPen(colour, 1));
        painter.drawPolyline(line.data(), points);
        for (const QPointF& at : line) {
            painter.fillRect(QRectF(at.x() - half, at.y() - half, kMarkerSize, kMarkerSize),
                             colour);
        }
        if (chart_.showPointValues()) {
            painter.setPen(axis);
            for (int p = 0; p < points; ++p) {
                const QPointF& at = line[static_cast<std::size_t>(p)];
                const std::string value =
                    platform::fixedDecimals(chart_.valueAt(curve, p), chart_.valueDecimals());
                painter.drawText(
                    QRectF(at.x() - slot, at.y() - half - lineHeight, 2 * slot, lineHeight),
                    Qt::AlignHCenter | Qt::AlignBottom, toQString(value));
            }
        }
    }

    if (chart_.showLegend()) {
        double x = plot.right();
        for (int curve = chart_.curveCount() - 1; curve >= 0; --curve) {
            const QString name = toQString(chart_.nameOf(curve));
            x -= metrics.horizontalAdvance(name);
            painter.setPen(axis);
            painter.drawText(QPointF(x, 2 + metrics.ascent()), name);
            x -= kMarkerSize + kLabelGap;
            painter.fillRect(
                QRectF(x, 2 + (lineHeight - kMarkerSize) / 2.0, kMarkerSize, kMarkerSize),
                toQColor(chart_.colorOf(curve)));
            x -= 2 * kLabelGap;
        }
    }
}

bool ChartWidget::event(QEvent* event) {
    // The tip follows the markers and its own delay, not the widget-wide tooltip of Qt.
    if (event->type() == QEvent::ToolTip) {
        return true;
    }
    return QWidget::event(event);
}

void ChartWidget::mouseMoveEvent(QMouseEvent* event) {
    cancelTip();
    const QPoint pos = event->position().toPoint();
    resting_ = markerAt(pos);
    if (resting_) {
        restingAt_ = pos;
        tipDelay_.start();
    }
    QWidget::mouseMoveEvent(event);
}

void ChartWidget::mousePressEvent(QMouseEvent* event) {
    cancelTip();
    resting_.reset();
    QWidget::mousePressEvent(event);
}

void ChartWidget::leaveEvent(QEvent* event) {
    cancelTip();
    resting_.reset();
    QWidget::leaveEvent(event);
}

bool ChartWidget::eventFilter(QObject* watched, QEvent* event) {
    // While the tip is up, a key or a button anywhere in the program takes it away.
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            cancelTip();
            resting_.reset();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void ChartWidget::showTip() {
    // A tick may have scrolled the marker away while the pointer rested, or brought another
    // one under it: the tip is for the marker under the pointer now, if any.
    resting_ = markerAt(restingAt_);
    if (!resting_) {
        return;
    }
    tip_->setText(toQString(chart_.tipText(resting_->curve, resting_->point)));
    tip_->adjustSize();
    tip_->move(mapToGlobal(restingAt_ + QPoint(0, platform::kChartTipBelow)));
    tip_->show();
    tipExpiry_.start();
    qApp->installEventFilter(this);
}

void ChartWidget::cancelTip() {
    tipDelay_.stop();
    tipExpiry_.stop();
    if (tip_->isVisible()) {
        tip_->hide();
        qApp->removeEventFilter(this);
    }
}

}  // namespace pemvora::platform::qt
