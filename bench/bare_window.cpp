// A bare Qt window of the monitor's client size (677 x 597), with the same frame hints and
// nothing inside: the yardstick of bench/window_cost.sh.
#include <QApplication>
#include <QWidget>

#include "bare_window.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    frameAsTheMonitor(window, "bare window");
    window.show();
    return QApplication::exec();
}
