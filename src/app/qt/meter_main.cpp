// pemvora-meter: the monitor window.
#include <QApplication>
#include <QDir>
#include <cstdio>
#include <exception>

#include "app/monitor.h"
#include "app/qt/main_window.h"
#include "app/window_layout.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/qt/timer_driver.h"
#include "platform/qt/visual_style.h"
#include "platform/serial_device.h"

int main(int argc, char** argv) {
    try {
        QApplication application(argc, argv);
        // The daily log lives beside the executable, wherever the program was started from.
        QDir::setCurrent(QCoreApplication::applicationDirPath());

        pemvora::platform::SystemClock clock;
        pemvora::platform::NoSerialDevice serial;  // until the Qt serial device is wired in
        pemvora::platform::PosixFiles files;
        pemvora::app::Monitor monitor({clock, serial, files});
        // 时钟2 ticks from here on; no tick is delivered before the event loop runs.
        pemvora::qt::QtTimerDriver timer1(monitor.form.时钟1);
        pemvora::qt::QtTimerDriver timer2(monitor.form.时钟2);
        pemvora::qt::QtTimerDriver timer3(monitor.form.时钟3);

        pemvora::app::MainWindow window(monitor.form);
        // The window-created event: before the window shows and before any other event.
        monitor.initMainWindow();
        pemvora::qt::setVisualStyle(pemvora::app::kVisualStyleScheme);
        window.show();
        const int result = QApplication::exec();
        monitor.form.端口1.stop();
        return result;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pemvora-meter: %s\n", error.what());
        return -1;
    }
}
