#include "app/qt/meter_icon.h"

#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QString>

namespace pemvora::app::qt {
namespace {

// Segments a..g of a seven-segment digit, lit for 1, 2 and 5.
constexpr std::array<std::array<bool, 7>, 3> kDigits{{
    {false, true, true, false, false, false, false},
    {true, true, false, true, true, false, true},
    {true, false, true, true, false, true, true},
}};

// One digit in a box `w` x `h` at (x, y), in the 64-unit grid.
void drawDigit(QPainter& p, const std::array<bool, 7>& lit, double x, double y, double w,
               double h) {
    const double t = w * 0.24;  // segment thickness
    const double half = h / 2;
    const std::array<QRectF, 7> segments{{
        {x + t / 2, y, w - t, t},                 // a: top
        {x + w - t, y + t / 2, t, half - t / 2},  // b: top right
        {x + w - t, y + half, t, half - t / 2},   // c: bottom right
        {x + t / 2, y + h - t, w - t, t},         // d: bottom
        {x, y + half, t, half - t / 2},           // e: bottom left
        {x, y + t / 2, t, half - t / 2},          // f: top left
        {x + t / 2, y + half - t / 2, w - t, t},  // g: middle
    }};
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (lit[i]) {
            p.drawRect(segments[i]);
        }
    }
}

}  // namespace

QImage drawMeterIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintMeterIcon(painter, size);
    painter.end();
    return image;
}

void paintMeterIcon(QPainter& p, int size) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 64.0, size / 64.0);  // drawn on a 64-unit grid

    // Case.
    QLinearGradient caseFill(0, 6, 0, 58);
    caseFill.setColorAt(0, QColor(78, 92, 112));
    caseFill.setColorAt(1, QColor(38, 46, 60));
    p.setPen(QPen(QColor(22, 26, 34), 2));
    p.setBrush(caseFill);
    p.drawRoundedRect(QRectF(2, 7, 60, 50), 7, 7);

    // LCD window with its backlight.
    QLinearGradient lcd(0, 13, 0, 37);
    lcd.setColorAt(0, QColor(196, 226, 84));
    lcd.setColorAt(1, QColor(150, 190, 48));
    p.setPen(QPen(QColor(20, 40, 14), 1.5));
    p.setBrush(lcd);
    p.drawRoundedRect(QRectF(8, 13, 48, 25), 2, 2);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(28, 48, 18));
    if (size >= 32) {
        for (std::size_t i = 0; i < kDigits.size(); ++i) {
            drawDigit(p, kDigits[i], 13 + 14.0 * static_cast<double>(i), 16, 10, 19);
        }
        p.drawRect(QRectF(24.5, 32.5, 2.5, 2.5));  // decimal point after the first digit
    } else {
        p.drawRect(QRectF(12, 17, 40, 6));
        p.drawRect(QRectF(12, 27, 28, 6));
    }

    // Terminals.
    p.setPen(QPen(QColor(20, 20, 20), 1.5));
    p.setBrush(QColor(220, 40, 36));
    p.drawEllipse(QPointF(18, 48), 5, 5);
    p.setBrush(QColor(30, 30, 30));
    p.setPen(QPen(QColor(120, 120, 120), 1.5));
    p.drawEllipse(QPointF(46, 48), 5, 5);
    p.restore();
}

QIcon meterIcon() {
    QIcon icon;
    for (const int size : kIconSizes) {
        // Read as PNG by Qt's own reader: asking the image format plugins first, as a file added
        // by name or read with the format detected would, loads every one of them (and the SVG
        // and JPEG libraries behind them) at start.
        QImageReader reader(QStringLiteral(":/icons/DEFAULT_ICON/pemvora-meter-%1.png").arg(size),
                            "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

}  // namespace pemvora::app::qt
