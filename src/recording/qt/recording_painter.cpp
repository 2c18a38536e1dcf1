/*
 * Draws a reduced recording as a title, a line of figures and three stacked panels, and encodes
 * the drawing as SVG, PDF or PNG. writeRecordingPicture sets up a paint device and hands its
 * painter to paintRecording, which scales it to design pixels and runs a Painter once. The
 * Painter's constructor fixes the time range and the left and right edges, so panels and time
 * labels share one x mapping, while each curve gets a value axis of its own. The encoded bytes
 * collect in memory and go to the file last.
 */
#include "recording/qt/recording_painter.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QLineF>
#include <QMarginsF>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QString>
#include <QSvgGenerator>
#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "platform/color.h"
#include "platform/qt/qt_conversions.h"

namespace pemvora::recording::qt {
namespace {

// Layout in design pixels.
constexpr double kSideMargin = 100;   // room for the value labels left and right
constexpr double kTopMargin = 104;    // title and figures
constexpr double kBottomMargin = 64;  // time and date labels
constexpr double kPanelGap = 36;      // room for a panel's quantity names
// Relative heights from top to bottom: voltage and current, power, then the totals.
constexpr std::array<double, 3> kPanelShares = {3, 2, 2};
// A PDF page holds the picture at a screen's resolution.
constexpr int kPdfDotsPerInch = 96;
constexpr double kPointsPerInch = 72;

const QColor kVoltageColor = platform::qt::toQColor(platform::kRed);  // the window's red and blue
const QColor kCurrentColor = platform::qt::toQColor(platform::kBlue);
const QColor kPowerColor(0, 128, 0);
const QColor kEnergyColor(200, 100, 0);
const QColor kChargeColor(130, 0, 170);
const QColor kGridColor(224, 224, 224);
const QColor kFrameColor(140, 140, 140);
const QColor kTextColor(40, 40, 40);

// Qt can take a glyph that one family lacks from a later one in the list. A pixel size, unlike a
// point size, does not depend on the device's resolution, so text keeps its proportion to the
// layout in all three formats. A fraction of a pixel is cut off.
QFont textFont(double pixels, bool bold = false) {
    QFont font;
    font.setFamilies({QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Lato")});
    font.setPixelSize(static_cast<int>(pixels));
    font.setBold(bold);
    return font;
}

// One curve of a panel: which value, on which axis, how drawn.
struct Curve {
    Quantity quantity;
    QColor color;
    double width;
    QString name;
};

// The area is in design pixels. There must be at least one curve, since paintPanel takes the
// horizontal grid from axes[0]; a third would print its labels over the second's.
struct Panel {
    QRectF area;
    std::vector<Curve> curves;  // drawn in this order; the first sets the left axis, a second
                                // the right axis
};

// Keeps references to the painter and the plot, so both must outlive it. The painter has to be
// scaled beforehand, because every coordinate here is in design pixels.
class Painter {
public:
    Painter(QPainter& painter, const RecordingPlot& plot, QSizeF size)
        : p_(painter), plot_(plot), size_(size) {
        const RecordingSummary& s = plot.summary;
        first_ = s.firstSecond;
        // A span of at least one second keeps xOf from dividing by zero: a recording of the single
        // second 100 is drawn over 100 to 101.
        last_ = std::max(s.lastSecond, s.firstSecond + 1);
        plotLeft_ = kSideMargin;
        plotRight_ = size.width() - kSideMargin;
    }

    void paint() {
        // The fill has to come first and cover the whole device, as a new QImage starts with
        // uninitialised pixels.
        p_.fillRect(QRectF(QPointF(0, 0), size_), Qt::white);
        paintTitle();
        const double total = kPanelShares[0] + kPanelShares[1] + kPanelShares[2];
        // At the design height this leaves 900 - 104 - 64 - 72 = 660, shared 3:2:2 as about 283,
        // 189 and 189.
        const double height = size_.height() - kTopMargin - kBottomMargin - 2 * kPanelGap;
        double top = kTopMargin;
        std::array<Panel, 3> panels;
        for (std::size_t i = 0; i < panels.size(); ++i) {
            const double h = height * kPanelShares[i] / total;
            panels[i].area = QRectF(plotLeft_, top, plotRight_ - plotLeft_, h);
            top += h + kPanelGap;
        }
        // The second curve of a panel is drawn first and wider, so that where the two lie on
        // each other (current and voltage of a resistor) both stay in sight.
        panels[0].curves = {{kVoltage, kVoltageColor, 1.6, QStringLiteral("voltage (V)")},
                            {kCurrent, kCurrentColor, 4.0, QStringLiteral("current (A)")}};
        panels[1].curves = {{kPower, kPowerColor, 1.6, QStringLiteral("power (W)")}};
        panels[2].curves = {{kEnergy, kEnergyColor, 1.6, QStringLiteral("energy (Wh)")},
                            {kCharge, kChargeColor, 4.0, QStringLiteral("charge (Ah)")}};
        // Computed once, so that the vertical grid lines of all panels and the labels below the
        // last stand at the same seconds. The 120 equals the width of a label's box in
        // paintTimeLabels.
        const std::vector<TimeTick> ticks = timeTicks(first_, last_, plotRight_ - plotLeft_, 120);
        for (const Panel& panel : panels) {
            paintPanel(panel, ticks);
        }
        paintTimeLabels(panels.back().area, ticks);
    }

private:
    // Linear from first_ at the left edge to last_ at the right. At a width of 1600 and a span of
    // 2800 s, the second 700 after first_ lands on 100 + 700 / 2800 * 1400 = 450. The argument is
    // a double because a column's middle can fall on half a second.
    [[nodiscard]] double xOf(double second) const {
        return plotLeft_ + (second - static_cast<double>(first_)) /
                               static_cast<double>(last_ - first_) * (plotRight_ - plotLeft_);
    }

    void paintTitle() {
        p_.setPen(kTextColor);
        p_.setFont(textFont(24, true));
        p_.drawText(QRectF(kSideMargin, 14, size_.width() - 2 * kSideMargin, 34),
                    Qt::AlignLeft | Qt::AlignVCenter, platform::qt::toQString(plotTitle(plot_)));
        p_.setFont(textFont(16));
        p_.drawText(QRectF(kSideMargin, 50, size_.width() - 2 * kSideMargin, 26),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    platform::qt::toQString(plotFigures(plot_.summary)));
    }

    void paintPanel(const Panel& panel, const std::vector<TimeTick>& ticks) {
        const QRectF& area = panel.area;
        std::vector<ValueAxis> axes;
        for (const Curve& curve : panel.curves) {
            const QuantityStats& stats = plot_.summary.stats[curve.quantity];
            // A quantity without readings still gets an axis, 0 to 1, so that axes and curves
            // match index by index and the panel keeps its grid and labels.
            axes.push_back(stats.count > 0 ? valueAxis(stats.min, stats.max) : valueAxis(0, 1));
        }
        // Without antialiasing the thin horizontal and vertical lines stay sharp instead of
        // spreading over two rows of pixels.
        p_.setRenderHint(QPainter::Antialiasing, false);
        p_.setPen(QPen(kGridColor, 1));
        // Only the left axis gives horizontal grid lines, so a label on the right need not sit on
        // one.
        for (const ValueTick& tick : axes[0].ticks) {
            const double y = yOf(tick.value, axes[0], area);
            p_.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        }
        for (const TimeTick& tick : ticks) {
            const double x = xOf(static_cast<double>(tick.second));
            p_.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        }
        p_.setPen(QPen(kFrameColor, 1));
        p_.drawRect(area);

        p_.setFont(textFont(15));
        for (std::size_t i = 0; i < panel.curves.size(); ++i) {
            const Curve& curve = panel.curves[i];
            const bool left = i == 0;
            p_.setPen(curve.color);
            for (const ValueTick& tick : axes[i].ticks) {
                const double y = yOf(tick.value, axes[i], area);
                // Either box is 92 wide, centred on the tick's height and 8 away from the frame:
                // at a width of 1600, from 0 to 92 on the left and from 1508 to 1600 on the right.
                const QRectF box = left ? QRectF(0, y - 10, area.left() - 8, 20)
                                        : QRectF(area.right() + 8, y - 10, kSideMargin - 8, 20);
                p_.drawText(box, (left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                            platform::qt::toQString(tick.label));
            }
            p_.setFont(textFont(15, true));
            p_.drawText(QRectF(area.left(), area.top() - 26, area.width(), 22),
                        (left ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignBottom, curve.name);
            // The next curve's tick labels rely on the regular font being set again.
            p_.setFont(textFont(15));
        }

        // The clip must end with this panel, or the next panel's labels and the time labels would
        // be cut away. The extra pixel on each side leaves room for strokes that run along the
        // frame.
        p_.save();
        p_.setClipRect(area.adjusted(-1, -1, 1, 1));
        p_.setRenderHint(QPainter::Antialiasing, true);
        // The test comes before the decrement, so the body sees 1, then 0 for two curves, and the
        // unsigned index is not used after it wraps.
        for (std::size_t i = panel.curves.size(); i-- > 0;) {
            paintCurve(panel.curves[i], axes[i], area);
        }
        p_.restore();
    }

    // Painter coordinates grow downward, so low lies at the bottom: on an axis of 0 to 30 the
    // value 7.5 is a quarter of the height above it. The division needs an axis whose high differs
    // from its low, also for a quantity that stayed constant.
    static double yOf(double value, const ValueAxis& axis, const QRectF& area) {
        return area.bottom() - (value - axis.low) / (axis.high - axis.low) * area.height();
    }

    // The curve through the columns: at each column's middle time a stroke over its range of
    // values, joined to the column before from its last value to this one's first; a column
    // after a gap starts afresh. Separate short lines draw much faster than one long path.
    void paintCurve(const Curve& curve, const ValueAxis& axis, const QRectF& area) {
        const ColumnReducer& reducer = plot_.columns;
        const std::vector<Column>& columns = reducer.columns();
        std::vector<QLineF> lines;
        // The last column that held a reading of this quantity; previousEnd has a meaning only
        // once this is set.
        std::optional<std::size_t> previous;
        QPointF previousEnd;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const Column& column = columns[i];
            const Extent& extent = column.extents[curve.quantity];
            // previous stays as it is, which breaks the curve here: with readings in columns 4 and
            // 6 only, 4 + 1 is not 6 and column 6 is not joined.
            if (!extent.any) {
                continue;
            }
            // A column stands for whole seconds, whose middle is half a second before the middle
            // of the interval. With origin 100 and width 4, column 0 holds 100 to 103, and 100 + 4
            // * 0.5 - 0.5 = 101.5. At width 1 the result is the second itself.
            const double middle =
                static_cast<double>(reducer.origin()) +
                static_cast<double>(reducer.width()) * (static_cast<double>(i) + 0.5) - 0.5;
            const double x = xOf(middle);
            const QPointF first(x, yOf(extent.first, axis, area));
            const bool joined = previous && *previous + 1 == i && !column.gapBefore;
            if (joined) {
                lines.emplace_back(previousEnd, first);
            }
            // A column with a single value needs no stroke as long as a line reaches its point
            // from either side. The second branch finds the point that none reaches: not joined to
            // the left, and to the right the end, a gap or a column without this quantity.
            if (extent.min != extent.max) {
                lines.emplace_back(x, yOf(extent.min, axis, area), x, yOf(extent.max, axis, area));
            } else if (!joined && (i + 1 >= columns.size() || columns[i + 1].gapBefore ||
                                   !columns[i + 1].extents[curve.quantity].any)) {
                // A lone second would be a line of no length: a short dash instead.
                lines.emplace_back(first - QPointF(1, 0), first + QPointF(1, 0));
            }
            // Leaving from the last value keeps the order in time: for first 2, min 1, max 5 and
            // last 3, the line arrives at 2, the stroke runs from 1 to 5 and the next line starts
            // at 3.
            previousEnd = QPointF(x, yOf(extent.last, axis, area));
            previous = i;
        }
        QPen pen(curve.color, curve.width);
        // The segments are drawn separately, so round caps fill the notches where two meet at an
        // angle.
        pen.setCapStyle(Qt::RoundCap);
        p_.setPen(pen);
        p_.drawLines(lines.data(), static_cast<int>(lines.size()));
    }

    // The two rows end 28 and 48 below the last panel, inside the bottom margin of 64. The font is
    // set again for every tick because a date switches to the smaller one.
    void paintTimeLabels(const QRectF& area, const std::vector<TimeTick>& ticks) {
        p_.setPen(kTextColor);
        for (const TimeTick& tick : ticks) {
            const double x = xOf(static_cast<double>(tick.second));
            p_.setFont(textFont(15));
            p_.drawText(QRectF(x - 60, area.bottom() + 6, 120, 22), Qt::AlignCenter,
                        platform::qt::toQString(tick.label));
            if (!tick.date.empty()) {
                p_.setFont(textFont(13));
                p_.drawText(QRectF(x - 60, area.bottom() + 28, 120, 20), Qt::AlignCenter,
                            platform::qt::toQString(tick.date));
            }
        }
    }

    QPainter& p_;
    const RecordingPlot& plot_;
    QSizeF size_;
    // Seconds on the recording's clock; the constructor keeps last_ above first_.
    std::int64_t first_ = 0;
    std::int64_t last_ = 1;
    double plotLeft_ = 0;
    double plotRight_ = 0;
};

}  // namespace

void paintRecording(QPainter& painter, QSize size, const RecordingPlot& plot) {
    // The smaller ratio makes the layout fit both ways, and length left over widens or heightens
    // the panels instead of stretching the text: 3200x900 gives min(2, 1) = 1 and a layout of 3200
    // by 900.
    const double scale = std::min(static_cast<double>(size.width()) / kDesignWidth,
                                  static_cast<double>(size.height()) / kDesignHeight);
    painter.save();
    painter.scale(scale, scale);
    Painter(painter, plot, QSizeF(size.width() / scale, size.height() / scale)).paint();
    painter.restore();
}

std::string writeRecordingPicture(const std::string& path, PictureFormat format, QSize size,
                                  const RecordingPlot& plot) {
    // Drawing into memory first means that a failed PNG encoding returns before the target file is
    // touched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const QString title = platform::qt::toQString(plotTitle(plot));
    switch (format) {
        case PictureFormat::Svg: {
            QSvgGenerator svg;
            svg.setOutputDevice(&buffer);
            svg.setSize(size);
            // One unit of the view box is one painter pixel, so the drawing scales as a whole when
            // shown at another size.
            svg.setViewBox(QRect(QPoint(0, 0), size));
            svg.setTitle(title);
            // Declared after the generator and so destroyed before it: this ends the drawing and
            // completes the document in the buffer before bytes is written to the file. The PDF
            // case relies on the same order.
            QPainter painter(&svg);
            paintRecording(painter, size, plot);
            break;
        }
        case PictureFormat::Pdf: {
            // One page the picture's size, its pixels at the screen's 96 a inch: 1600x900 is a
            // page of 16.7 by 9.4 inches, drawn as vectors and text.
            QPdfWriter pdf(&buffer);
            pdf.setResolution(kPdfDotsPerInch);
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            // ExactMatch keeps Qt from choosing a standard paper size close to the one wanted;
            // 1600x900 becomes 1200 by 675 points.
            pdf.setPageSize(QPageSize(QSizeF(size.width() * kPointsPerInch / kPdfDotsPerInch,
                                             size.height() * kPointsPerInch / kPdfDotsPerInch),
                                      QPageSize::Point, QString(), QPageSize::ExactMatch));
            pdf.setTitle(title);
            pdf.setCreator(QStringLiteral("pemvora plot"));
            QPainter painter(&pdf);
            paintRecording(painter, size, plot);
            break;
        }
        case PictureFormat::Png: {
            QImage image(size, QImage::Format_RGB32);
            {
                // The inner block ends the painting before save reads the image.
                QPainter painter(&image);
                paintRecording(painter, size, plot);
            }
            // Also the way out for a size that QImage cannot allocate: the image is then null, and
            // save returns false.
            if (!image.save(&buffer, "PNG")) {
                return "the picture could not be encoded";
            }
            break;
        }
    }
    QSaveFile file(platform::qt::toQString(path));
    // The checks stop at the first failure. QSaveFile writes to a temporary file that takes the
    // target's place only on commit, so a failed open or a short write leaves an existing picture
    // as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return "cannot write " + path + ": " + platform::qt::toStdString(file.errorString());
    }
    return {};
}

}  // namespace pemvora::recording::qt
