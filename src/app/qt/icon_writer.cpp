// Writes the pictures of DEFAULT_ICON as pemvora-meter-<size>.png into the folder given, for
// the program's resources and for the desktop's icon theme.
#include <QDir>
#include <QString>
#include <cstdio>

#include "app/qt/meter_icon.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: pemvora_icon_writer FOLDER\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "pemvora_icon_writer: cannot create %s\n", argv[1]);
        return 1;
    }
    for (const int size : pemvora::app::qt::kIconSizes) {
        const QString path = QStringLiteral("%1/pemvora-meter-%2.png").arg(folder).arg(size);
        if (!pemvora::app::qt::drawMeterIcon(size).save(path, "PNG")) {
            std::fprintf(stderr, "pemvora_icon_writer: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
