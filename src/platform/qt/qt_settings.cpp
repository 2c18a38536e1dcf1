/*
 * Joins Qt's generic configuration folder and a fixed tail, creating neither folder nor file.
 */
#include "platform/qt/qt_settings.h"

#include <QStandardPaths>

namespace pemvora::platform::qt {

QString userSettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/pemvora/pemvora.conf";
}

}  // namespace pemvora::platform::qt
