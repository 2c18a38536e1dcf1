// A bare Qt window of the monitor's client size (677 x 597), with the same frame hints and
// nothing inside: the yardstick of bench/window_cost.sh.
#include <QApplication>
#include <QWidget>

#include "app/window_layout.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                Qt::WindowCloseButtonHint);
    window.setWindowTitle("bare window");
    window.setFixedSize(pemvora::app::kClientWidth, pemvora::app::kClientHeight);
    window.show();
    return QApplication::exec();
}
