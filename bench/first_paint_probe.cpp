// Spawns a program on the X display in $DISPLAY and prints the milliseconds from the spawn until
// a window of at least AREA pixels shows painted on the screen: the root window of the Xvfb
// server is black (-br), so it counts the pixels that are not black, grabbing the screen every
// couple of milliseconds. The program is then ended with SIGTERM. For bench/window_cost.sh.
// Usage: first_paint_probe AREA PROGRAM [ARGS...]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

// Pixels that differ from the black root, counted on every second pixel of every second row.
long paintedPixels(QScreen& screen) {
    const QImage image = screen.grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    long count = 0;
    for (int y = 0; y < image.height(); y += 2) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); x += 2) {
            count += (line[x] & 0xFFFFFFu) != 0 ? 1 : 0;
        }
    }
    return count * 4;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: first_paint_probe AREA PROGRAM [ARGS...]\n", stderr);
        return 2;
    }
    const long area = std::stol(argv[1]);
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    QScreen& screen = *QGuiApplication::primaryScreen();
    if (paintedPixels(screen) > area / 10) {
        std::fputs("first_paint_probe: the screen is not clear\n", stderr);
        return 1;
    }

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::execv(argv[2], argv + 2);
        ::_exit(127);
    }
    // Painted: at least 90 % of the window's area shows (text and lines may stay black).
    const auto deadline = start + std::chrono::seconds(20);
    bool painted = false;
    while (!painted && std::chrono::steady_clock::now() < deadline) {
        painted = paintedPixels(screen) >= area * 9 / 10;
        if (!painted) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ::kill(child, SIGTERM);
    ::waitpid(child, nullptr, 0);
    if (!painted) {
        std::fputs("first_paint_probe: no window painted within 20 s\n", stderr);
        return 1;
    }
    std::printf("%.1f\n", std::chrono::duration<double, std::milli>(elapsed).count());
    return 0;
}
