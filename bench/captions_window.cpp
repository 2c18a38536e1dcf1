// The bare window of bench/bare_window with the monitor's shown texts drawn on it: one QLabel
// per caption, at its place, in its face, size and weight, and nothing else. What the monitor
// costs above it is its controls, clocks and chart; what this costs above the bare window is
// the text alone: the font configuration, the CJK faces and their glyphs.
#include <QApplication>
#include <QLabel>
#include <QString>
#include <QWidget>

#include "app/window_layout.h"
#include "bare_window.h"
#include "platform/qt/fonts.h"
#include "platform/qt/qt_conversions.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    frameAsTheMonitor(window, "captions window");
    window.setFont(pemvora::platform::qt::makeFont("", 0, 400));
    for (const pemvora::app::ControlLayout& row : pemvora::app::windowControls()) {
        if (!row.shown || row.text.empty()) {
            continue;
        }
        auto* label = new QLabel(pemvora::platform::qt::toQString(row.text), &window);
        label->setGeometry(row.rect.left, row.rect.top, row.rect.width, row.rect.height);
        label->setFont(
            pemvora::platform::qt::makeFont(row.font.face, row.font.pixelHeight, row.font.weight));
    }
    window.show();
    return QApplication::exec();
}
