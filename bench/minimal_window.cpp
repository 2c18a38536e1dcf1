// The cheapest Qt window that does the monitor's job, the strongest yardstick of the window's
// rows in bench/floor_cost.sh: the monitor's frame and size, the four reading boxes (read-only
// line edits in a large bold default face, at the monitor's places) and a chart of the last 60
// seconds of voltage and current painted with QPainter. The line wakes it once a frame (VMIN set
// to the bytes the frame still lacks, a QSocketNotifier on the descriptor); a box is written
// when its text changes. One timer ticks once a second: three seconds after the last frame the
// readings fall back to "0", and the newest readings scroll into the chart, which is repainted
// only when that changed it.
// Usage: minimal_window [DEVICE]   (without DEVICE it shows zeros and waits)
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <array>
#include <ctime>
#include <deque>

#include "bare_window.h"
#include "meter_texts.h"

namespace {

constexpr int kPoints = 60;
constexpr int kSilentSeconds = 3;

// Two curves of kPoints points, volts and amperes, on a 0..100 scale.
class Chart : public QWidget {
public:
    explicit Chart(QWidget* parent) : QWidget(parent), volts_(kPoints, 0.0), amps_(kPoints, 0.0) {}

    // Scrolls one sample of each curve in; repaints only when that changed a point.
    void scroll(double volts, double amps) {
        flatFor_ = volts == volts_.back() && amps == amps_.back() ? flatFor_ + 1 : 0;
        volts_.pop_front();
        volts_.push_back(volts);
        amps_.pop_front();
        amps_.push_back(amps);
        if (flatFor_ < kPoints) {
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setPen(Qt::gray);
        for (int step = 0; step <= 10; ++step) {
            const int y = height() - 1 - step * (height() - 1) / 10;
            painter.drawLine(0, y, width(), y);
        }
        draw(painter, volts_, Qt::red);
        draw(painter, amps_, Qt::blue);
    }

private:
    void draw(QPainter& painter, const std::deque<double>& values, QColor color) const {
        QPolygonF line;
        for (int i = 0; i < kPoints; ++i) {
            line << QPointF(i * (width() - 1) / (kPoints - 1.0),
                            (height() - 1) * (1 - values[static_cast<std::size_t>(i)] / 100));
        }
        painter.setPen(color);
        painter.drawPolyline(line);
    }

    std::deque<double> volts_;
    std::deque<double> amps_;
    int flatFor_ =
        kPoints;  // samples in a row equal to the one before: all points alike from kPoints
};

class Window : public QWidget {
public:
    explicit Window(int fd) : fd_(fd), chart_(this) {
        frameAsTheMonitor(*this, "minimal window");
        QFont digits = font();
        digits.setPixelSize(48);
        digits.setBold(true);
        const std::array<QRect, 4> places{QRect(99, 44, 190, 72), QRect(429, 52, 190, 63),
                                          QRect(99, 121, 190, 63), QRect(429, 124, 190, 63)};
        for (std::size_t i = 0; i < boxes_.size(); ++i) {
            boxes_[i] = new QLineEdit("0", this);
            boxes_[i]->setReadOnly(true);
            boxes_[i]->setFont(digits);
            boxes_[i]->setAlignment(Qt::AlignRight);
            boxes_[i]->setGeometry(places[i]);
        }
        chart_.setGeometry(-5, 360, 680, 235);
        if (fd_ >= 0) {
            auto* notifier = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
            connect(notifier, &QSocketNotifier::activated, this, [this, notifier] {
                if (!readFrames()) {
                    notifier->setEnabled(false);
                }
            });
        }
        connect(&tick_, &QTimer::timeout, this, [this] { everySecond(); });
        tick_.start(1000);
    }

private:
    // Reads what the frame lacks; false once the far end has gone.
    bool readFrames() {
        std::array<unsigned char, kMeterFrameLength> bytes{};
        const ssize_t n = ::read(fd_, bytes.data(), bytes.size());
        if (n <= 0) {
            return false;
        }
        bool decoded = false;
        for (ssize_t i = 0; i < n; ++i) {
            decoded = meterTake(&meter_, bytes[static_cast<std::size_t>(i)]) != 0 || decoded;
        }
        if (decoded) {
            lastFrame_ = std::time(nullptr);
            showReadings(meter_);
        }
        awaitBytes(meterBytesToFrameEnd(&meter_));
        return true;
    }

    void awaitBytes(int bytes) {
        termios line{};
        if (bytes != vmin_ && ::tcgetattr(fd_, &line) == 0) {
            line.c_cc[VMIN] = static_cast<cc_t>(bytes);
            ::tcsetattr(fd_, TCSANOW, &line);
            vmin_ = bytes;
        }
    }

    void showReadings(const MeterFrames& meter) {
        using Text = std::size_t (*)(const MeterFrames*, char*);
        const std::array<Text, 4> texts{meterVoltText, meterAmpText, meterPowerText,
                                        meterResistanceText};
        for (std::size_t i = 0; i < boxes_.size(); ++i) {
            std::array<char, 16> text{};
            const QString shown = QString::fromLatin1(
                text.data(), static_cast<qsizetype>(texts[i](&meter, text.data())));
            if (boxes_[i]->text() != shown) {
                boxes_[i]->setText(shown);
            }
        }
    }

    void everySecond() {
        if (meter_.shown != 0 && std::time(nullptr) - lastFrame_ >= kSilentSeconds) {
            meter_ = MeterFrames{};
            showReadings(meter_);
        }
        chart_.scroll(boxes_[0]->text().toDouble(), boxes_[1]->text().toDouble());
    }

    int fd_;
    int vmin_ = 1;
    MeterFrames meter_{};
    std::time_t lastFrame_ = 0;
    std::array<QLineEdit*, 4> boxes_{};
    Chart chart_;
    QTimer tick_;
};

// Opens DEVICE raw at 2400 baud 8N1; -1 when it cannot.
int openLine(const char* path) {
    const int fd = ::open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios line{};
    if (fd < 0 || ::tcgetattr(fd, &line) != 0) {
        return -1;
    }
    ::cfmakeraw(&line);
    line.c_cflag |= CS8 | CREAD | CLOCAL;
    line.c_cc[VMIN] = 1;
    line.c_cc[VTIME] = 0;
    ::cfsetispeed(&line, B2400);
    ::cfsetospeed(&line, B2400);
    ::tcsetattr(fd, TCSANOW, &line);
    return fd;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    Window window(argc > 1 ? openLine(argv[1]) : -1);
    window.show();
    return QApplication::exec();
}
