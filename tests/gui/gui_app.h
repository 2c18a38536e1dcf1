#pragma once

#include <QApplication>
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

#include "platform/qt/visual_style.h"

namespace pemvora::testing {

// The one QApplication of a GUI test program, on the offscreen platform unless one is set;
// `scaleFactor` applies only to the first call. Styled as the monitor is.
inline QApplication& guiApp(const char* scaleFactor = nullptr) {
    static int argc = 1;
    static char name[] = "gui_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [](const char* scale) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        if (scale != nullptr) {
            qputenv("QT_SCALE_FACTOR", scale);
        }
        auto* application = new QApplication(argc, argv);
        platform::qt::setVisualStyle(1);
        return application;
    }(scaleFactor);
    return *app;
}

// What the widget shows, in device pixels, as a person would see it.
inline QImage screenshot(QWidget& widget) {
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Saves `image` as NAME.png into $PEMVORA_SCREENSHOT_DIR when that is set, to look at by eye.
inline void keepScreenshot(const QImage& image, const char* name) {
    const QByteArray dir = qgetenv("PEMVORA_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        image.save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
    }
}

}  // namespace pemvora::testing
