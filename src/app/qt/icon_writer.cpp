// Writes the pictures of DEFAULT_ICON as pemvora-meter-<size>.png, and the scalable one as
// pemvora-meter.svg, into the folder given: by default at the sizes of the program's resources
// and of the desktop's icon theme, otherwise at the sizes given after the folder (those of the
// Windows icon file).
#include <QDir>
#include <QPainter>
#include <QRect>
#include <QString>
#include <QSvgGenerator>
#include <cstdio>
#include <vector>

#include "app/qt/meter_icon.h"

namespace {
// The largest picture an icon file holds.
constexpr int kLargestSize = 256;
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: pemvora_icon_writer FOLDER [SIZE...]\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "pemvora_icon_writer: cannot create %s\n", argv[1]);
        return 1;
    }
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i) {
        const int size = QString::fromLatin1(argv[i]).toInt();
        if (size < 1 || size > kLargestSize) {
            std::fprintf(stderr, "pemvora_icon_writer: not a size from 1 to %d: %s\n", kLargestSize,
                         argv[i]);
            return 2;
        }
        sizes.push_back(size);
    }
    if (sizes.empty()) {
        sizes.assign(pemvora::app::qt::kIconSizes.begin(), pemvora::app::qt::kIconSizes.end());
        sizes.insert(sizes.end(), pemvora::app::qt::kLargeIconSizes.begin(),
                     pemvora::app::qt::kLargeIconSizes.end());
    }
    for (const int size : sizes) {
        const QString path = QStringLiteral("%1/pemvora-meter-%2.png").arg(folder).arg(size);
        if (!pemvora::app::qt::drawMeterIcon(size).save(path, "PNG")) {
            std::fprintf(stderr, "pemvora_icon_writer: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    // The scalable picture, on the grid of 64 the icon is drawn on, with the digits of the
    // larger sizes.
    constexpr int kScalableSize = 64;
    const QString svgPath = folder + QStringLiteral("/pemvora-meter.svg");
    QSvgGenerator svg;
    svg.setFileName(svgPath);
    svg.setSize(QSize(kScalableSize, kScalableSize));
    svg.setViewBox(QRect(0, 0, kScalableSize, kScalableSize));
    svg.setTitle(QStringLiteral("Pemvora Meter Monitor"));
    QPainter painter;
    if (!painter.begin(&svg)) {
        std::fprintf(stderr, "pemvora_icon_writer: cannot write %s\n", qPrintable(svgPath));
        return 1;
    }
    pemvora::app::qt::paintMeterIcon(painter, kScalableSize);
    painter.end();
    return 0;
}
