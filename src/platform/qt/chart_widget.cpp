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

#include "platform/qt/qt_conversions.h"

namespace pemvora::platform::qt {
namespace {

constexpr int kCopyBand = 64;  // device lines of the scale layer copied at a time

// The painter places at fractions of a pixel and scales to the screen itself.
constexpr platform::ChartPixels kPixels{};

platform::ChartTextMetrics metricsOf(const QFontMetrics& metrics) {
    return {metrics.height(), [&metrics](const std::string& text) {
                return metrics.horizontalAdvance(toQString(text));
            }};
}

QRectF rectOf(const platform::ChartBox& box) {
    return {box.x, box.y, box.width, box.height};
}

int flagsOf(const platform::ChartText& text) {
    int flags = 0;
    switch (text.horizontal) {
        case platform::ChartAlign::Start:
            flags |= Qt::AlignLeft;
            break;
        case platform::ChartAlign::Centre:
            flags |= Qt::AlignHCenter;
            break;
        case platform::ChartAlign::End:
            flags |= Qt::AlignRight;
            break;
    }
    switch (text.vertical) {
        case platform::ChartAlign::Start:
            flags |= Qt::AlignTop;
            break;
        case platform::ChartAlign::Centre:
            flags |= Qt::AlignVCenter;
            break;
        case platform::ChartAlign::End:
            flags |= Qt::AlignBottom;
            break;
    }
    return flags;
}

void drawText(QPainter& painter, const platform::ChartText& text) {
    painter.drawText(rectOf(text.box), flagsOf(text), toQString(text.text));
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

platform::ChartScaleScene ChartWidget::scaleScene() const {
    const QFontMetrics metrics(font());
    return platform::chartScaleScene(chart_, width(), height(), kPixels, metricsOf(metrics));
}

platform::PlotArea ChartWidget::plot() const {
    const QFontMetrics metrics(font());
    return platform::chartPlotArea(chart_, width(), height(), kPixels, metricsOf(metrics));
}

QRectF ChartWidget::plotArea() const {
    const platform::PlotArea plot = this->plot();
    return {QPointF(plot.left, plot.top), QPointF(plot.right, plot.bottom)};
}

QPointF ChartWidget::pointPosition(int curve, int point) const {
    const platform::ChartPoint at = platform::pointPosition(chart_, plot(), curve, point);
    return {at.x, at.y};
}

std::optional<ChartWidget::Hit> ChartWidget::markerAt(QPoint pos) const {
    return platform::chartMarkerUnder(chart_, plot(), kPixels, pos.x(), pos.y());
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
    platform::PlotArea plot;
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

platform::PlotArea ChartWidget::paintScale(QPainter& painter) const {
    const platform::ChartScaleScene scene = scaleScene();
    const QRect whole = rect();
    painter.fillRect(whole, scene.back ? toQColor(*scene.back) : palette().color(QPalette::Button));
    const QColor axis = toQColor(scene.axis);
    const QPen axisPen(axis, scene.lineWidth);
    if (scene.border) {
        painter.setPen(axisPen);
        painter.drawRect(whole.adjusted(0, 0, -1, -1));
    }
    painter.setPen(axis);
    for (const auto* title : {&scene.title, &scene.verticalTitle}) {
        if (*title) {
            drawText(painter, **title);
        }
    }
    const QPen stepPen(toQColor(scene.stepColor), 1, Qt::DotLine);
    const platform::PlotArea& plot = scene.plot;
    for (const platform::ChartStep& step : scene.steps) {
        painter.setPen(axis);
        drawText(painter, step.label);
        if (step.line) {
            painter.setPen(stepPen);
            painter.drawLine(QPointF(plot.left, step.y), QPointF(plot.right, step.y));
        }
    }
    painter.setPen(axisPen);
    painter.drawLine(QPointF(plot.left, plot.bottom), QPointF(plot.left, plot.top));
    painter.drawLine(QPointF(plot.left, plot.bottom), QPointF(plot.right, plot.bottom));
    if (scene.horizontalTitle) {
        drawText(painter, *scene.horizontalTitle);
    }
    for (const platform::ChartText& label : scene.pointLabels) {
        drawText(painter, label);
    }
    return plot;
}

void ChartWidget::paintCurves(QPainter& painter, const platform::PlotArea& plot) const {
    const QFontMetrics metrics(font());
    const platform::ChartCurvesScene scene =
        platform::chartCurvesScene(chart_, plot, kPixels, metricsOf(metrics));
    const QColor axis = toQColor(scene.axis);
    std::vector<QPointF> line;
    for (const platform::ChartCurveScene& curve : scene.curves) {
        const QColor colour = toQColor(curve.color);
        line.assign(curve.line.size(), QPointF());
        for (std::size_t p = 0; p < curve.line.size(); ++p) {
            line[p] = {curve.line[p].x, curve.line[p].y};
        }
        painter.setPen(QPen(colour, scene.lineWidth));
        painter.drawPolyline(line.data(), static_cast<int>(line.size()));
        for (const platform::ChartBox& marker : curve.markers) {
            painter.fillRect(rectOf(marker), colour);
        }
        painter.setPen(axis);
        for (const platform::ChartText& value : curve.values) {
            drawText(painter, value);
        }
    }
    for (const platform::ChartLegendEntry& entry : scene.legend) {
        // The name's top left on the header line: its baseline the font's ascent below.
        painter.setPen(axis);
        painter.drawText(QPointF(entry.name.box.x, entry.name.box.y + metrics.ascent()),
                         toQString(entry.name.text));
        painter.fillRect(rectOf(entry.marker), toQColor(entry.color));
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
    const std::optional<platform::ChartTip> tip =
        platform::chartTipAt(chart_, plot(), kPixels, restingAt_.x(), restingAt_.y());
    resting_ = tip ? std::optional<Hit>(tip->hit) : std::nullopt;
    if (!tip) {
        return;
    }
    tip_->setText(toQString(tip->text));
    tip_->adjustSize();
    tip_->move(mapToGlobal(QPoint(static_cast<int>(tip->x), static_cast<int>(tip->y))));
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
