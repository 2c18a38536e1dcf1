#pragma once

#include <QColor>
#include <QString>
#include <string>
#include <string_view>

#include "platform/color.h"

// Between the run time's values and Qt's: texts are UTF-8 on one side, UTF-16 on the other;
// colours 0x00BBGGRR on one side, QColor on the other.
namespace pemvora::platform::qt {

inline QString toQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string toStdString(const QString& text) {
    return text.toUtf8().toStdString();
}

// The fill colour kNoFill is not a colour; callers leave it out.
inline QColor toQColor(platform::Color color) {
    return {platform::redOf(color), platform::greenOf(color), platform::blueOf(color)};
}

}  // namespace pemvora::platform::qt
