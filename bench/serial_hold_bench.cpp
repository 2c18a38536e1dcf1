// Holds one serial device open on the Qt event loop for a while, the way the monitor does, so
// that bench/serial_cpu.sh can measure the CPU time it costs: while a meter sends at 2400
// baud, and after the device has gone away.
//
//   serial_hold_bench DEVICE SECONDS [--naive]
//
// --naive holds the device with a bare QSerialPort that ignores its errors, as a program
// without the device-lost handling would: the cost of Qt's error loop on a dead line.
#include <sys/resource.h>

#include <QCoreApplication>
#include <QSerialPort>
#include <QTimer>
#include <charconv>
#include <cstdio>
#include <string>

#include "app/monitor.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/qt/qt_serial_device.h"

namespace {

double cpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: serial_hold_bench DEVICE SECONDS [--naive]\n", stderr);
        return 2;
    }
    const std::string device = argv[1];
    double seconds = 0;
    std::from_chars(argv[2], argv[2] + std::char_traits<char>::length(argv[2]), seconds);
    const bool naive = argc > 3 && std::string(argv[3]) == "--naive";

    QCoreApplication app(argc, argv);
    QTimer end;
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, &app, &QCoreApplication::quit);
    end.start(static_cast<int>(seconds * 1000));

    if (naive) {
        QSerialPort port;
        port.setPortName(QString::fromStdString(device));
        port.setBaudRate(2400);
        long long bytes = 0;
        long long errors = 0;
        QObject::connect(&port, &QSerialPort::readyRead, [&] { bytes += port.readAll().size(); });
        QObject::connect(&port, &QSerialPort::errorOccurred, [&](QSerialPort::SerialPortError e) {
            errors += e == QSerialPort::ReadError || e == QSerialPort::ResourceError ? 1 : 0;
        });
        if (!port.open(QIODevice::ReadWrite)) {
            std::fprintf(stderr, "cannot open %s\n", device.c_str());
            return 1;
        }
        QCoreApplication::exec();
        std::printf("naive: %lld bytes, %lld error reports, still open: %s, cpu %.3f s\n", bytes,
                    errors, port.isOpen() ? "yes" : "no", cpuSeconds());
        return 0;
    }

    pemvora::platform::qt::QtSerialDevice serial([&] {
        return pemvora::platform::PortSearch{{}, {}, {device}};
    });
    pemvora::platform::SystemClock clock;
    pemvora::platform::NoFiles files;
    pemvora::app::Monitor monitor(pemvora::app::Services{clock, serial, files});
    monitor.initMainWindow();
    long long frames = 0;
    const auto subscription =
        monitor.form.电阻显示框.changed.subscribe([&] { ++frames; });  // once per decoded frame
    monitor.form.按钮1.click();  // 串口号 "1": the one device given
    if (!monitor.form.端口1.isOpen()) {
        std::fprintf(stderr, "cannot open %s: %s\n", device.c_str(),
                     monitor.form.端口1.failureReason().c_str());
        return 1;
    }
    QCoreApplication::exec();
    std::printf("monitor: %lld frames, %d error reports, lamp %u, reason '%s', cpu %.3f s\n",
                frames, serial.failureReports(), monitor.form.外形框1.fillColor(),
                monitor.form.端口1.failureReason().c_str(), cpuSeconds());
    return 0;
}
