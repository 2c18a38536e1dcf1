#include "platform/qt/chart_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chart/curves.h"
#include "chart/sampling.h"
#include "chart_form.h"

namespace pemvora::platform::qt {
namespace {

// One QApplication for the whole run, gone before the process exits and Qt's own statics with it.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[18] = "chart_widget_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

[[maybe_unused]] ::testing::Environment* const qtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

const QRgb kRed = qRgb(255, 0, 0);
const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kGreyDot = qRgb(128, 128, 128);

bool isDark(QRgb pixel) {
    return qGray(pixel) < 128;
}

// A text drawn alone in the widget's font on the widget's background, as grey levels cropped to
// the box of its ink.
struct Ink {
    int width = 0;
    int height = 0;
    std::vector<int> grey;
    int weight = 0;  // the summed darkness of the ink
    [[nodiscard]] int at(int x, int y) const {
        return grey[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                    static_cast<std::size_t>(x)];
    }
};

Ink inkOf(const QString& text, const QFont& font, const QColor& background, double shift) {
    QImage image(200, 80, QImage::Format_RGB32);
    image.fill(background);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(20 + shift, 50), text);
    }
    const int paper = qGray(background.rgb());
    int left = image.width();
    int right = -1;
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < paper - 40) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    Ink ink;
    ink.width = right - left + 1;
    ink.height = bottom - top + 1;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
            ink.grey.push_back(qGray(image.pixel(x, y)));
            ink.weight += paper - ink.grey.back();
        }
    }
    return ink;
}

// Where `ink` stands in `image` with its right edge left of `rightLimit` and its vertical centre
// within 3 px of `row`, as the box it covers; nullopt when it is not there. A place matches when
// its grey levels differ from the ink's by less than a fifth of the ink's darkness.
std::optional<QRect> findInk(const QImage& image, const Ink& ink, int rightLimit, int row) {
    const int allowed = ink.weight / 5;
    int best = allowed + 1;
    QRect where;
    for (int top = row - 3 - ink.height / 2; top <= row + 3 - ink.height / 2; ++top) {
        if (top < 0 || top + ink.height > image.height()) {
            continue;
        }
        for (int left = 0; left + ink.width <= rightLimit; ++left) {
            int difference = 0;
            for (int y = 0; y < ink.height && difference < best; ++y) {
                for (int x = 0; x < ink.width; ++x) {
                    difference += std::abs(qGray(image.pixel(left + x, top + y)) - ink.at(x, y));
                }
            }
            if (difference < best) {
                best = difference;
                where = QRect(left, top, ink.width, ink.height);
            }
        }
    }
    if (best > allowed) {
        return std::nullopt;
    }
    return where;
}

// What a grabbed picture shows, found from its pixels alone.
struct Picture {
    QImage image;

    // Rows of the dotted grey step lines, from the bottom step up.
    [[nodiscard]] std::vector<int> stepRows() const {
        std::vector<int> rows;
        for (int y = image.height() - 1; y >= 0; --y) {
            int grey = 0;
            for (int x = 0; x < image.width(); ++x) {
                grey += image.pixel(x, y) == kGreyDot ? 1 : 0;
            }
            if (grey > image.width() / 8) {
                rows.push_back(y);
            }
        }
        return rows;
    }

    // The vertical axis: the column with the longest run of dark pixels.
    [[nodiscard]] int axisColumn() const {
        int best = 0;
        int column = 0;
        for (int x = 0; x < image.width(); ++x) {
            int run = 0;
            for (int y = 0; y < image.height(); ++y) {
                run = isDark(image.pixel(x, y)) ? run + 1 : 0;
                if (run > best) {
                    best = run;
                    column = x;
                }
            }
        }
        return column;
    }

    // The rightmost grey dot of a step line: the right end of the plot.
    [[nodiscard]] int plotRight(int stepRow) const {
        for (int x = image.width() - 1; x >= 0; --x) {
            if (image.pixel(x, stepRow) == kGreyDot) {
                return x;
            }
        }
        return -1;
    }

    // The mean row of the pixels of `colour` in column x, or -1 when there are none.
    [[nodiscard]] double rowOf(QRgb colour, int x) const {
        double sum = 0;
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) == colour) {
                sum += y;
                ++count;
            }
        }
        return count == 0 ? -1.0 : sum / count;
    }

    [[nodiscard]] int count(QRgb colour, const QRect& area) const {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                n += image.pixel(x, y) == colour ? 1 : 0;
            }
        }
        return n;
    }
};

class ChartWidgetTest : public ::testing::Test {
protected:
    ChartWidgetTest() {
        form.单选框1.onClick = [this] { chart::applyRange10V(controls, globals); };
        form.单选框2.onClick = [this] { chart::applyRange100V(controls, globals); };
        chart::setUpChartCurves(controls, globals);
        widget.resize(680, 235);
    }

    [[nodiscard]] Picture grab() {
        return Picture{widget.grab().toImage().convertToFormat(QImage::Format_RGB32)};
    }

    void tick(const std::string& volts, const std::string& amps) {
        form.电压显示框.setText(volts);
        form.电流显示框.setText(amps);
        chart::sampleChartTick(controls, globals);
    }

    // The label `text` at `row`, right-aligned against the vertical axis.
    [[nodiscard]] std::optional<QRect> label(const Picture& picture, const QString& text,
                                             int row) const {
        // Glyphs are placed at fractions of a pixel, so try the text at each eighth.
        for (const double shift : {0.0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875}) {
            const Ink ink =
                inkOf(text, widget.font(), widget.palette().color(QPalette::Button), shift);
            if (auto at = findInk(picture.image, ink, picture.axisColumn(), row)) {
                return at;
            }
        }
        return std::nullopt;
    }

    chart::ChartForm form;
    chart::ChartGlobals globals;
    chart::ChartControls controls{.单选框1 = form.单选框1,
                                  .单选框2 = form.单选框2,
                                  .电压显示框 = form.电压显示框,
                                  .电流显示框 = form.电流显示框,
                                  .曲线图控件1 = form.曲线图控件1};
    ChartWidget widget{form.曲线图控件1};
};

TEST_F(ChartWidgetTest, AtStartTheSpikeStandsAtTheTopEdgeOfItsThirdSlot) {
    const Picture picture = grab();
    EXPECT_EQ(picture.image.pixel(2, 2), widget.palette().color(QPalette::Button).rgb());
    const std::vector<int> steps = picture.stepRows();
    ASSERT_EQ(steps.size(), 10U);
    const int top = steps.back();
    const int left = picture.axisColumn();
    const double slot = (picture.plotRight(top) - left) / 60.0;

    // Nothing red above the top step line but the upper half of the spike's marker.
    EXPECT_EQ(picture.count(kRed, QRect(0, 0, 680, top - 3)), 0);
    const QRect spikeTop(left + static_cast<int>(2 * slot), top - 3, static_cast<int>(slot) + 1, 7);
    EXPECT_GE(picture.count(kRed, spikeTop), ChartWidget::kMarkerSize * 3);

    // Everything else is 0: both curves run along the bottom, the current curve on top.
    const int bottom = static_cast<int>(left + 30.5 * slot);
    EXPECT_LT(picture.rowOf(kBlue, bottom), 235);
    EXPECT_GT(picture.rowOf(kBlue, bottom), steps.front());
    EXPECT_EQ(picture.count(kRed, QRect(left + static_cast<int>(5 * slot), 0, 300, 235)), 0);
}

TEST_F(ChartWidgetTest, CurvesStandAtTheHeightsTheirValuesAskFor) {
    for (int i = 0; i < 30; ++i) {
        tick("5", "2.5");  // the right half of each curve; the left half stays 0
    }
    Picture picture = grab();
    std::vector<int> steps = picture.stepRows();
    ASSERT_EQ(steps.size(), 10U);
    const int x = 3 * 680 / 4;
    EXPECT_NEAR(picture.rowOf(kRed, x), steps[4], 1.0);  // 5 on the 0..10 scale: step 5
    EXPECT_NEAR(picture.rowOf(kBlue, x), (steps[1] + steps[2]) / 2.0, 1.0);  // 2.5: between 2 and 3

    form.单选框2.click();
    picture = grab();
    steps = picture.stepRows();
    ASSERT_EQ(steps.size(), 20U);
    EXPECT_NEAR(picture.rowOf(kRed, x), steps[0], 1.0);  // 5 of 100: the first step
    // The current was sampled in amperes and keeps its value: 2.5 of 100, half a step up.
    const double zeroRow = steps[0] + (steps[0] - steps[1]);
    EXPECT_NEAR(picture.rowOf(kBlue, x), (zeroRow + steps[0]) / 2.0, 1.0);
    // The spike is gone by now; a fresh 45 stands at step 9 of the 0..100 scale.
    form.曲线图控件1.setCurrentCurve(0);
    form.曲线图控件1.setCurrentPoint(10);
    form.曲线图控件1.setPointValue(45);
    picture = grab();
    const int left = picture.axisColumn();
    const double slot = (picture.plotRight(steps.back()) - left) / 60.0;
    EXPECT_NEAR(picture.rowOf(kRed, static_cast<int>(left + 10.5 * slot)), steps[8], 1.0);
}

TEST_F(ChartWidgetTest, ScaleLabelsReadTheStepsOfEachPreset) {
    struct Preset {
        platform::RadioBox& button;
        int steps;
        int every;
    };
    for (const Preset& preset :
         {Preset{form.单选框1, 10, 1}, Preset{form.单选框2, 20, 5}, Preset{form.单选框1, 10, 1}}) {
        SCOPED_TRACE(preset.steps);
        preset.button.click();
        const Picture picture = grab();
        const std::vector<int> steps = picture.stepRows();
        ASSERT_EQ(steps.size(), static_cast<std::size_t>(preset.steps));
        const int axis = picture.axisColumn();
        const double zeroRow = steps[0] + (steps[0] - steps[1]);
        EXPECT_TRUE(label(picture, "0", static_cast<int>(zeroRow)).has_value());
        for (int k = 1; k <= preset.steps; ++k) {
            const QString text = QString::number(k * preset.every);
            const std::optional<QRect> at =
                label(picture, text, steps[static_cast<std::size_t>(k - 1)]);
            ASSERT_TRUE(at.has_value()) << text.toStdString();
            EXPECT_GE(at->right(), axis - 8) << "right-aligned against the axis";
            EXPECT_EQ(
                picture.count(qRgb(0, 0, 0), QRect(at->left() - 5, at->top(), 4, at->height())), 0)
                << "nothing more of the label to its left";
        }
        // The small preset's "1" is not where the large one reads "5", and the reverse.
        EXPECT_NE(label(picture, preset.every == 1 ? "5" : "1", steps[0]).has_value(),
                  label(picture, preset.every == 1 ? "1" : "5", steps[0]).has_value());
    }
}

TEST_F(ChartWidgetTest, ATipShowsThePointValueAfterThePointerRestsOnItsMarker) {
    form.曲线图控件1.setCurrentCurve(0);
    form.曲线图控件1.setCurrentPoint(20);
    form.曲线图控件1.setPointValue(4.25);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    const QPoint marker = widget.pointPosition(0, 20).toPoint();

    const auto moveTo = [&](QPoint pos) {
        QMouseEvent move(QEvent::MouseMove, QPointF(pos), widget.mapToGlobal(QPointF(pos)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &move);
    };
    const auto restOnTheMarker = [&] {
        moveTo(marker);
        EXPECT_EQ(widget.shownTip(), "") << "not before 0.3 s";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !widget.shownTip().isEmpty(); }, 2000));
        EXPECT_EQ(widget.shownTip(), "4.250");
    };

    restOnTheMarker();
    moveTo(marker + QPoint(1, 0));
    EXPECT_EQ(widget.shownTip(), "") << "a move hides it";

    restOnTheMarker();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(&widget, &key);
    EXPECT_EQ(widget.shownTip(), "") << "a key hides it";

    restOnTheMarker();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(marker),
                      widget.mapToGlobal(QPointF(marker)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    EXPECT_EQ(widget.shownTip(), "") << "a button hides it";

    // Between the curves there is no marker, and no tip however long the pointer rests.
    moveTo(QPoint(marker.x() + 5, marker.y() + 30));
    QTest::qWait(ChartWidget::kTipDelayMs * 2);
    EXPECT_EQ(widget.shownTip(), "");
}

// Ends the 0.3 s of rest at once: the delay's timer fires as it would when its time is up.
void endTheTipDelay(ChartWidget& widget) {
    auto* delay = widget.findChild<QTimer*>("tipDelay");
    ASSERT_NE(delay, nullptr);
    ASSERT_TRUE(delay->isActive()) << "the pointer rests on a marker";
    delay->stop();
    ASSERT_TRUE(QMetaObject::invokeMethod(delay, "timeout"));
}

TEST_F(ChartWidgetTest, WhenTheDelayEndsTheTipIsForTheMarkerUnderThePointerThen) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, double>> voltages;  // point, value; the other points 0
        int ticks;                                     // of 时钟3 while the pointer rests
        const char* tip;                               // empty: none
    };
    const Case cases[] = {
        {"resting without a tick", {{20, 4.25}}, 0, "4.250"},
        {"a tick scrolls the marker away", {{20, 4.25}}, 1, ""},
        // 0.01 V is a fraction of a pixel on the 0-10 V scale: the next marker lands under it.
        {"a tick brings the next marker under the pointer", {{20, 4.25}, {21, 4.26}}, 1, "4.260"},
    };
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    platform::LineChart& chart = form.曲线图控件1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chart.setCurrentCurve(0);
        for (int point = 0; point < chart.pointCount(); ++point) {
            chart.setCurrentPoint(point);
            chart.setPointValue(0);
        }
        for (const auto& [point, value] : c.voltages) {
            chart.setCurrentPoint(point);
            chart.setPointValue(value);
        }
        const QPoint marker = widget.pointPosition(0, 20).toPoint();
        QMouseEvent move(QEvent::MouseMove, QPointF(marker), widget.mapToGlobal(QPointF(marker)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &move);
        for (int i = 0; i < c.ticks; ++i) {
            tick("0", "0");
        }
        endTheTipDelay(widget);
        EXPECT_EQ(widget.shownTip(), c.tip);
        // Away and back resets the rest for the next case.
        QMouseEvent away(QEvent::MouseMove, QPointF(1, 1), widget.mapToGlobal(QPointF(1, 1)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &away);
        EXPECT_EQ(widget.shownTip(), "");
    }
}

TEST_F(ChartWidgetTest, TheTipReadsTheValueWithTheChartsDecimals) {
    tick("12.3", "0");  // switches to the 0-100 V scale; the sample stands at point 59
    form.曲线图控件1.setValueDecimals(3);
    widget.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    const QPoint marker = widget.pointPosition(0, 59).toPoint();
    QMouseEvent move(QEvent::MouseMove, QPointF(marker), widget.mapToGlobal(QPointF(marker)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !widget.shownTip().isEmpty(); }, 2000));
    EXPECT_EQ(widget.shownTip(), "12.300");
}

// Counts the paints of the chart.
class CountingChartWidget : public ChartWidget {
public:
    using ChartWidget::ChartWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        ChartWidget::paintEvent(event);
    }
};

TEST_F(ChartWidgetTest, AHandlersWritesArePaintedOnceAfterItReturns) {
    CountingChartWidget counted(form.曲线图控件1);
    counted.resize(680, 235);
    counted.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&counted));
    ASSERT_TRUE(QTest::qWaitFor([&] { return counted.paints > 0; }, 2000));
    QApplication::processEvents();
    const int before = counted.paints;

    tick("3", "1");  // 484 reads and writes on the chart
    EXPECT_EQ(counted.paints, before) << "nothing is painted inside the handler";
    QApplication::processEvents();
    EXPECT_EQ(counted.paints, before + 1);
}

// The sampling tick rewrites every point; once the chart holds nothing but the same reading, a
// tick changes nothing and nothing is painted, until a reading differs.
TEST_F(ChartWidgetTest, ATickThatLeavesTheChartAsItWasPaintsNothing) {
    CountingChartWidget counted(form.曲线图控件1);
    counted.resize(680, 235);
    counted.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&counted));
    for (int i = 0; i < 60; ++i) {
        tick("5", "2.5");
    }
    QApplication::processEvents();
    const int before = counted.paints;
    ASSERT_GT(before, 0);

    tick("5", "2.5");
    QApplication::processEvents();
    EXPECT_EQ(counted.paints, before);
    tick("5", "2.25");
    QApplication::processEvents();
    EXPECT_EQ(counted.paints, before + 1);
    form.单选框2.click();  // the same samples on another scale
    QApplication::processEvents();
    EXPECT_EQ(counted.paints, before + 2);
}

// What lies under the curves is drawn once onto a picture of its own and copied at each later
// paint onto an image. Whichever setting it depends on changes, the widget then paints what a
// widget made afresh paints, onto an image as into a pixmap.
TEST_F(ChartWidgetTest, ThePictureUnderTheCurvesFollowsEverySettingItDependsOn) {
    platform::LineChart& chart = form.曲线图控件1;
    const auto onImage = [](ChartWidget& w) {
        QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        w.render(&image);
        return image;
    };
    const auto inPixmap = [](ChartWidget& w) {
        return w.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    tick("5", "2.5");
    struct Change {
        const char* name;
        std::function<void()> apply;
    } const changes[] = {
        {"Nothing", [] {}},
        {"ThePreset", [&] { form.单选框2.click(); }},
        {"TheCurvesOnly", [&] { tick("50", "2"); }},
        {"TheDivisions", [&] { chart.setVerticalDivisions(4); }},
        {"TheTopOfTheScale", [&] { chart.setVerticalMax(40); }},
        {"APointLabel",
         [&] {
             chart.setCurrentPoint(7);
             chart.setPointLabel("7s");
         }},
        {"TheTitle",
         [&] {
             chart.setChartTitle("U");
             chart.setShowTitle(true);
         }},
        {"TheVerticalTitle", [&] { chart.setVerticalTitle("V"); }},
        {"TheHorizontalTitle", [&] { chart.setHorizontalTitle("s"); }},
        {"TheAxisColour", [&] { chart.setAxisColor(0x00FF0000); }},
        {"TheBorder", [&] { chart.setShowBorder(true); }},
        {"TheFont", [&] { widget.setFont(QFont(widget.font().family(), 15)); }},
        {"ThePalette",
         [&] {
             QPalette palette = widget.palette();
             palette.setColor(QPalette::Button, QColor(200, 220, 240));
             widget.setPalette(palette);
         }},
        {"TheBackColour", [&] { chart.setBackColor(0x00E0FFFF); }},
        {"TheSize", [&] { widget.resize(600, 300); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        static_cast<void>(onImage(widget));  // the layer as it is before the change
        change.apply();
        ChartWidget fresh(chart);
        fresh.setFont(widget.font());
        fresh.setPalette(widget.palette());
        fresh.resize(widget.size());
        const QImage expected = onImage(fresh);
        EXPECT_EQ(onImage(widget), expected);
        EXPECT_EQ(inPixmap(widget), expected);
    }
}

}  // namespace
}  // namespace pemvora::platform::qt
