/*
 * Drives the main window through simulated mouse and key input and compares its widgets with the
 * form behind them, with the layout table and with grabbed pixels. The fixture attaches a fake
 * serial device to a form, builds the window on that form and waits until it is active. Data is
 * checked both ways: what the form is told must show in the widgets, and what is typed or clicked
 * must reach the form. The log-loss tests do without the fixture and put a whole monitor on
 * virtual time and fake files behind the window, so a second passes by a call instead of a wait.
 * The tests near the end grab the window as an image and look for colours, ink and glyphs.
 */
#include "app/qt/main_window.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QRawFont>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTest>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/monitor.h"
#include "app/window_layout.h"
#include "gui_app.h"
#include "history/alarm_rules.h"
#include "platform/qt/control_views.h"
#include "platform/testing/fake_files.h"
#include "platform/testing/fake_serial_device.h"
#include "platform/testing/virtual_time.h"

namespace pemvora::app::qt {
namespace {

QRect rectOf(const ControlLayout& layout) {
    return {layout.rect.left, layout.rect.top, layout.rect.width, layout.rect.height};
}

// The length is passed along because a string_view need not end in a null character.
QString toQ(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Gives each test a fresh form and window. Members are destroyed in reverse order of declaration:
// the window first, then the form, then the device.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before any widget is built. The application is made on the first call only, so
        // the tests of this program share it, along with its palette and style.
        testing::guiApp();
        form.端口1.attach(device);
        window = std::make_unique<MainWindow>(form);
        window->show();
        window->activateWindow();
        // QApplication::focusWidget() is null while no window of the program is active, so the
        // keyboard tests depend on this wait. A failed ASSERT in SetUp keeps the test body from
        // running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Looks a control up by its name in the layout table. It uses EXPECT because ASSERT needs a
    // function that returns void, so after a wrong name the caller still receives null. For names
    // that rightly have no widget, such as timers, call window->control() directly.
    QWidget* at(std::string_view name) const {
        QWidget* widget = window->control(name);
        EXPECT_NE(widget, nullptr) << std::string(name);
        return widget;
    }

    // Relies on each widget carrying its control name as its object name. "(none)" stands for no
    // focus at all, so a comparison then fails with a readable message instead of a crash.
    std::string focusName() const {
        const QWidget* focus = QApplication::focusWidget();
        return focus == nullptr ? "(none)" : focus->objectName().toStdString();
    }

    // The device outlives the form, whose port still holds it when it is destroyed.
    testing::FakeSerialDevice device;
    MainForm form;
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, FrameIsFixedWithTitleIconAndMinimizeButtonOnly) {
    EXPECT_EQ(window->windowTitle(), toQ(kWindowTitle));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(window->minimumSize(), QSize(677, 597));
    EXPECT_EQ(window->maximumSize(), QSize(677, 597));
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(flags.testFlag(Qt::Tool));  // a tool window would have no task-bar entry
    const QList<QSize> sizes = window->windowIcon().availableSizes();
    for (const int size : {16, 32, 48, 64}) {
        EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    }
}

TEST_F(MainWindowTest, CentredOnThePrimaryScreenByIntegerDivision) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // centredPosition() knows only the screen's size, so the screen's own origin is added below;
    // it is not 0, 0 on every desktop arrangement.
    const Point expected = centredPosition(screen.width(), screen.height());
    EXPECT_EQ(window->pos(), QPoint(screen.left() + expected.x, screen.top() + expected.y));
}

// Walks the whole layout table, so a new row is checked without any change here. Timers and the
// serial port must have no widget; the other rows must have one at the stored place.
TEST_F(MainWindowTest, EveryControlStandsWhereTheTablePutsIt) {
    for (const ControlLayout& layout : windowControls()) {
        SCOPED_TRACE(std::string(layout.name));
        QWidget* widget = window->control(layout.name);
        if (layout.kind() == ControlKind::Timer || layout.kind() == ControlKind::SerialPort) {
            EXPECT_EQ(widget, nullptr);  // never visible
            continue;
        }
        ASSERT_NE(widget, nullptr);
        const QRect expected = rectOf(layout);
        EXPECT_EQ(widget->pos(), expected.topLeft());
        EXPECT_EQ(widget->width(), expected.width());
        if (layout.kind() == ControlKind::EditBox) {
            EXPECT_GE(widget->height(), expected.height());  // edit boxes may grow downwards
        } else {
            EXPECT_EQ(widget->height(), expected.height());
        }
        // isVisible() is true only when the window itself is shown as well, which SetUp has seen
        // to.
        EXPECT_EQ(widget->isVisible(), layout.shown);
        if (layout.kind() == ControlKind::Label) {
            EXPECT_EQ(static_cast<QLabel*>(widget)->text(), toQ(layout.text));
        }
    }
    // The chart's left 5 pixels lie outside the client area.
    EXPECT_EQ(at("曲线图控件1")->geometry().left(), -5);
}

// Qt draws the children of a widget in list order, later ones on top. The table runs from the
// topmost control down, so its widgets must have strictly falling indexes: rows A, B, C stand at,
// say, 2, 1, 0. Other children may lie in between, since only the relative order is compared.
TEST_F(MainWindowTest, ZOrderIsTheTablesTopmostFirst) {
    const QObjectList& children = window->children();
    // One past the last index, so the first control passes wherever it stands.
    int above = static_cast<int>(children.size());
    for (const ControlLayout& layout : windowControls()) {
        const QWidget* widget = window->control(layout.name);
        if (widget == nullptr) {
            continue;
        }
        const int index = static_cast<int>(children.indexOf(widget));
        EXPECT_LT(index, above) << std::string(layout.name) << " is drawn over a control above it";
        above = index;
    }
}

TEST_F(MainWindowTest, EditBoxesGrowToTheirTextHeightKeepingTheirTop) {
    for (const char* name : {"天数", "小时", "分钟", "秒数", "电压显示框", "功率显示框"}) {
        SCOPED_TRACE(name);
        const ControlLayout* layout = findControl(name);
        const QWidget* box = at(name);
        // One line of the box's font plus the edge above and below it. The box takes the larger of
        // this and its stored height, so a box that is already tall enough keeps its stored size.
        const int least = QFontMetrics(box->font()).height() + 2 * k3dEdgeHeight;
        EXPECT_EQ(box->y(), layout->rect.top);
        EXPECT_EQ(box->height(), std::max(layout->rect.height, least));
    }
    // The clock boxes, stored 48 px high with a 48 px font, always grow.
    EXPECT_GT(at("天数")->height(), 48);
}

// The widgets are read right after the form is written, with no event processing in between, so
// the window has to pass each change on synchronously. Both lists name the same twelve boxes; a
// box added to one belongs in the other too.
TEST_F(MainWindowTest, ModelWritesShowAtOnceAlsoInHiddenBoxes) {
    for (platform::EditBox* box :
         {&form.电压显示框, &form.电流显示框, &form.功率显示框, &form.电阻显示框, &form.瓦时显示框,
          &form.安时显示框, &form.天数, &form.小时, &form.分钟, &form.秒数, &form.临时转换框,
          &form.串口数据更新时间}) {
        box->setText("-OVLD-");
    }
    for (const char* name :
         {"电压显示框", "电流显示框", "功率显示框", "电阻显示框", "瓦时显示框", "安时显示框",
          "天数", "小时", "分钟", "秒数", "临时转换框", "串口数据更新时间"}) {
        EXPECT_EQ(static_cast<QLineEdit*>(at(name))->text(), "-OVLD-") << name;
    }
    form.按钮2.setCaption("停止记时");
    EXPECT_EQ(static_cast<QPushButton*>(at("按钮2"))->text(), "停止记时");
}

// Both boxes take the focus, but only the first takes the characters. Its text starts as "0", and
// typing 5.5 after it gives "05.5"; the power box keeps its "0".
TEST_F(MainWindowTest, TypingReachesTheVoltageBoxOnly) {
    struct Case {
        const char* name;
        platform::EditBox& box;
        const char* expected;
    };
    const Case cases[] = {
        {"电压显示框", form.电压显示框, "05.5"},
        {"功率显示框", form.功率显示框, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* widget = at(c.name);
        // The text is right-aligned, so a click 2 pixels from the right edge puts the caret behind
        // the last digit. A click further left could put it before the "0" and change the expected
        // text.
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() - 2, 10));
        ASSERT_EQ(QApplication::focusWidget(), widget);
        QTest::keyClicks(widget, "5.5");
        EXPECT_EQ(c.box.text(), c.expected);
    }
}

// Moving the focus with an arrow must also check the button and run its click handler, just as a
// mouse click does. Down reaches the second button and Up returns to the first, hence the 100 V
// entry before the 10 V one.
TEST_F(MainWindowTest, ArrowKeysOnTheRadioButtonsSwitchThePreset) {
    std::vector<std::string> clicks;
    form.单选框1.onClick = [&] { clicks.push_back("applyRange10V"); };
    form.单选框2.onClick = [&] { clicks.push_back("applyRange100V"); };
    at("单选框1")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(focusName(), "单选框2");
    EXPECT_EQ(form.单选框1.checked(), 0);
    EXPECT_EQ(form.单选框2.checked(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(focusName(), "单选框1");
    EXPECT_EQ(clicks, (std::vector<std::string>{"applyRange100V", "applyRange10V"}));
    EXPECT_TRUE(static_cast<QRadioButton*>(at("单选框1"))->isChecked());
    EXPECT_FALSE(static_cast<QRadioButton*>(at("单选框2"))->isChecked());
}

// A click lands on whatever widget the window has at that client point, as the pointer's would.
void clickAt(QWidget& window, QPoint client) {
    // childAt() passes over widgets that are transparent to the mouse, which is how a label lying
    // on a button lets the click reach the button.
    QWidget* target = window.childAt(client);
    // A failure here leaves only this helper; the calling test goes on to its own checks.
    ASSERT_NE(target, nullptr);
    // The position has to be in the target's own coordinates, so the client point is converted
    // first.
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&window, client));
}

TEST_F(MainWindowTest, ARadioButtonTakesAClickAnywhereInItsRectangle) {
    struct Case {
        const char* name;
        QPoint client;
        const char* checked;  // the button the click checks
    };
    // Right of the captions, and under the labels laid over the buttons' right ends, which
    // let a click through (标签22 over x 212-264 of 单选框1, 标签21 over x 515-568 of 单选框2).
    const Case cases[] = {
        {"under 标签21", {540, 345}, "单选框2"},
        {"under 标签21, its left edge", {515, 340}, "单选框2"},
        {"under 标签21, its bottom row", {567, 360}, "单选框2"},
        {"under 标签22", {240, 340}, "单选框1"},
        {"under 标签22, its left edge", {212, 330}, "单选框1"},
        {"under 标签22, the button's last column", {263, 356}, "单选框1"},
        {"right of 单选框2's caption", {509, 345}, "单选框2"},
        {"right of 单选框2's caption, bottom row", {510, 362}, "单选框2"},
        {"right of 单选框1's caption", {208, 340}, "单选框1"},
        {"right of 单选框1's caption, top row", {208, 324}, "单选框1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The other preset in force, so that the click has something to change.
        const bool wantFirst = std::string_view(c.checked) == "单选框1";
        (wantFirst ? form.单选框2 : form.单选框1).click();
        // The recorders are set after the click that prepares the other preset, so only the click
        // under test is counted.
        std::vector<std::string> clicks;
        form.单选框1.onClick = [&] { clicks.emplace_back("单选框1"); };
        form.单选框2.onClick = [&] { clicks.emplace_back("单选框2"); };
        auto* button = static_cast<QRadioButton*>(at(c.checked));
        ASSERT_EQ(window->childAt(c.client), button);
        // The width of the round mark, the gap and the caption together, in the button's own
        // coordinates. The check below makes sure that each point really lies beyond the caption,
        // so a case cannot pass just because a wider font has moved the caption under it.
        const int captionEnd = button->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                               button->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing) +
                               button->fontMetrics().horizontalAdvance(button->text());
        ASSERT_GT(button->mapFrom(window.get(), c.client).x(), captionEnd);
        clickAt(*window, c.client);
        EXPECT_EQ(clicks, (std::vector<std::string>{c.checked}));
        EXPECT_EQ(form.单选框1.checked(), wantFirst ? 1 : 0);
        EXPECT_EQ(form.单选框2.checked(), wantFirst ? 0 : 1);
        // The handlers hold a reference to this pass's `clicks`. The next pass clicks a button
        // before it sets new handlers, and without this reset that click could write to a vector
        // that no longer exists.
        form.单选框1.onClick = nullptr;
        form.单选框2.onClick = nullptr;
    }
}

// Presses `key` once per tab stop, starting from 按钮1, and returns where the focus went.
std::vector<std::string> walk(MainWindowTest& test, QWidget* start, Qt::Key key,
                              Qt::KeyboardModifiers modifiers) {
    start->setFocus(Qt::TabFocusReason);
    std::vector<std::string> visited;
    // One press per tab stop, so a walk that wraps properly ends on the widget it started from.
    for (std::size_t i = 0; i < tabOrder().size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        const QWidget* focus = QApplication::focusWidget();
        visited.push_back(focus == nullptr ? "(none)" : focus->objectName().toStdString());
    }
    (void)test;
    return visited;
}

// Assumes that 按钮1 is the first tab stop. With stops A, B, C the forward walk from A must visit B,
// C, A, which the modulo yields for i = 1, 2, 3; the backward walk must visit C, B, A.
TEST_F(MainWindowTest, TabOrderWrapsBothWays) {
    std::vector<std::string> forwards;
    for (std::size_t i = 1; i <= tabOrder().size(); ++i) {
        forwards.emplace_back(tabOrder()[i % tabOrder().size()]->name);
    }
    EXPECT_EQ(walk(*this, at("按钮1"), Qt::Key_Tab, Qt::NoModifier), forwards);

    std::vector<std::string> backwards;
    for (std::size_t i = tabOrder().size(); i >= 1; --i) {
        backwards.emplace_back(tabOrder()[i - 1]->name);
    }
    // Qt reports Shift+Tab as the key Backtab with Shift held, so both are sent.
    EXPECT_EQ(walk(*this, at("按钮1"), Qt::Key_Backtab, Qt::ShiftModifier), backwards);
}

TEST_F(MainWindowTest, ChartWidgetTakesThePlaceholdersPlace) {
    // Made without a parent and never deleted here: the window becomes its parent, as checked
    // below, and a Qt parent deletes its children.
    auto* chart = new QWidget;
    window->setChartWidget(chart);
    EXPECT_EQ(window->control("曲线图控件1"), chart);
    EXPECT_EQ(chart->parentWidget(), window.get());
    EXPECT_EQ(chart->geometry(), QRect(-5, 360, 680, 235));
    EXPECT_TRUE(chart->isVisible());
    at("记录数据选择框")->setFocus(Qt::TabFocusReason);
    // A plain QWidget does not accept focus by Tab on its own, so this step also shows that the
    // window makes the chart a tab stop, between the record box and the first radio button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), chart);
    QTest::keyClick(chart, Qt::Key_Tab);
    EXPECT_EQ(focusName(), "单选框1");
    const QObjectList& children = window->children();
    // A later child is drawn on top, so the chart must lie under the radio button and over 标签20,
    // where the placeholder was.
    EXPECT_LT(children.indexOf(chart), children.indexOf(at("单选框1")));
    EXPECT_GT(children.indexOf(chart), children.indexOf(at("标签20")));
}

TEST_F(MainWindowTest, EscClosesFromEveryControl) {
    for (const ControlLayout* row : tabOrder()) {
        const std::string_view name = row->name;
        SCOPED_TRACE(std::string(name));
        // Esc closes the window, so each tab stop gets one of its own; the fixture's window stays
        // open meanwhile and shares the form.
        MainWindow other(form);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        other.control(name)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(other.isVisible());
    }
}

// Keys go to the dropped list while it is open, as the keyboard's would.
QWidget* keyTarget() {
    // QTest hands a key straight to the widget it is given, so the rule that an open popup gets
    // the keyboard first has to be applied here.
    QWidget* popup = QApplication::activePopupWidget();
    if (popup == nullptr) {
        return QApplication::focusWidget();
    }
    return popup->focusWidget() != nullptr ? popup->focusWidget() : popup;
}

TEST_F(MainWindowTest, EscWithThePortListDroppedClosesTheListOnly) {
    auto* combo = static_cast<QComboBox*>(at("串口号"));
    QTest::mouseClick(combo, Qt::LeftButton, {}, combo->rect().center());
    // The list may open a little after the click, so the test waits for it, for 2 seconds at most.
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->view()->isVisible(); }, 2000));
    QTest::keyClick(keyTarget(), Qt::Key_Escape);
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(form.串口号.text(), "1") << "Esc picks nothing";
    // keyTarget() is asked again because the popup is gone by now and the key must go to the
    // window's focus widget.
    QTest::keyClick(keyTarget(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible()) << "the next Esc closes the window";
}

TEST_F(MainWindowTest, ThePortListDropsBelowItsBoxTenItemsAtATime) {
    // The program switches its look on after the window is built, as here.
    platform::qt::setVisualStyle(1);
    auto* combo = static_cast<QComboBox*>(at("串口号"));
    // The index counts from 0, so 14 is the fifteenth port. It lies beyond the first ten rows,
    // which makes the check at the end meaningful: the list has to scroll or be tall enough to
    // show it.
    form.串口号.select(14);  // "15"
    QTest::mouseClick(combo, Qt::LeftButton, {}, combo->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->view()->isVisible(); }, 2000));
    QAbstractItemView* list = combo->view();
    const QWidget* popup = list->window();
    // Its top edge on the box's bottom row at the most, never over the box's text.
    const QRect box(combo->mapToGlobal(QPoint(0, 0)), combo->size());
    EXPECT_EQ(popup->x(), box.left());
    // QRect::bottom() is the last row inside the box. With a box from 100 that is 20 high it is
    // 119, so the popup may start at 119, sharing that row, or at 120, right below it.
    EXPECT_GE(popup->y(), box.bottom());
    EXPECT_LE(popup->y(), box.bottom() + 1);
    EXPECT_GE(popup->width(), box.width());
    EXPECT_GE(popup->height(), platform::qt::ComboBoxView::kMinimumDroppedHeight);
    const int row = list->sizeHintForRow(0);
    // Integer division counts whole rows only; a row cut off at the lower edge does not count as
    // shown.
    const int rowsShown = list->viewport()->height() / row;
    EXPECT_GE(rowsShown, platform::qt::ComboBoxView::kVisibleItems);
    EXPECT_LT(rowsShown, 20) << "the rest are reached by the scroll bar";
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    // The selected port is among the rows shown.
    const QRect selected = list->visualRect(list->model()->index(14, 0));
    EXPECT_TRUE(list->viewport()->rect().contains(selected)) << selected.y();
    combo->hidePopup();
}

// Enter in a dialog often presses a default button and F1 often opens help. Here neither key may
// press a button, move the focus or close the window, whether the focus is on a button, an edit
// box or the combo box.
TEST_F(MainWindowTest, EnterAndF1PressNothing) {
    int clicks = 0;
    for (platform::Button* button : {&form.按钮1, &form.按钮2, &form.按钮4}) {
        button->onClick = [&] { ++clicks; };
    }
    for (const char* name : {"按钮1", "电压显示框", "串口号"}) {
        SCOPED_TRACE(name);
        at(name)->setFocus(Qt::TabFocusReason);
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_F1}) {
            QTest::keyClick(QApplication::focusWidget(), key);
        }
        EXPECT_EQ(focusName(), name);
    }
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(window->isVisible());
}

// Takes the port through refusal, closing by hand, a good start and a loss while open. The tooltip
// carries the device's own message after the two failures and is empty otherwise, so an old reason
// must not outlive the next state.
TEST_F(MainWindowTest, LampToolTipTellsWhyThePortFailed) {
    QWidget* lamp = at("外形框1");
    EXPECT_EQ(lamp->toolTip(), "");
    device.refuseOpen("COM9: no such device");
    form.端口1.setPortNumber(9);
    ASSERT_FALSE(form.端口1.start());
    EXPECT_EQ(lamp->toolTip(), "COM9: no such device");
    form.端口1.stop();  // closed by hand: the lamp goes grey and says nothing
    EXPECT_EQ(lamp->toolTip(), "");
    device.refuseOpen("");
    ASSERT_TRUE(form.端口1.start());
    EXPECT_EQ(lamp->toolTip(), "");
    device.vanish("device lost");
    EXPECT_EQ(lamp->toolTip(), "device lost");
}

// Pixels of `widget` as drawn now that are clearly red.
int redPixels(QWidget* widget) {
    // The limits count solid red and leave out the pale edge pixels of smoothed text: 255, 0, 0
    // counts, while its half blend with white, about 255, 128, 128, does not.
    const QImage image = widget->grab().toImage();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            count += c.red() > 180 && c.green() < 90 && c.blue() < 90 ? 1 : 0;
        }
    }
    return count;
}

// The whole monitor on virtual time behind the window: while a folder stands where the daily
// log should be, the record box's caption is red and its tooltip says since when and why; no
// dialog comes up and the ticks go on; once the file can be written, the box is as before.
TEST(MainWindowLogLoss, TheRecordBoxTellsWhileLinesAreLost) {
    testing::guiApp();
    testing::VirtualTime time({2024, 3, 15, 14, 30, 0});
    testing::FakeSerialDevice device;
    testing::FakeFiles files("/opt/pemvora");
    // The date enters the file name without leading zeros: year 2024, month 3 and day 15 give
    // 2024315. The name has to match the clock's start date above, or the folder would not be in
    // the log's way.
    const std::string path = "/opt/pemvora/QUMA2024315.csv";
    files.putDirectory(path);
    // Built after the clock, device and files it is handed and before the window, so destruction
    // runs the other way round: window, monitor, then the fakes.
    Monitor monitor(Services{time.clock(), device, files});
    time.drive(monitor.form.时钟2);
    MainWindow window(monitor.form);
    window.setLogStatus(monitor.logStatus);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget* box = window.control("记录数据选择框");
    ASSERT_NE(box, nullptr);
    // Read before the loss, so the test can later tell that the very same colour has come back.
    const QColor black = box->palette().color(QPalette::WindowText);
    EXPECT_EQ(redPixels(box), 0);

    monitor.form.记录数据选择框.click();
    // Two ticks at the 1000 ms period, at 14:30:01 and 14:30:02, so two lines are lost. The
    // tooltip keeps the time of the first.
    time.advance(2000);
    EXPECT_EQ(box->toolTip().toStdString(),
              "lines lost from 2024-03-15 14:30:01 on: cannot open QUMA2024315.csv: is a "
              "directory");
    EXPECT_EQ(box->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_GT(redPixels(box), 20) << "the caption is drawn in red";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(monitor.form.时钟2.period(), 1000);

    // An empty file now takes the folder's place. The tick at 14:30:03 writes its line, which
    // makes one written; the count of lost lines stays at two, as those are not written
    // afterwards.
    files.put(path, "");
    time.advance(1000);
    EXPECT_EQ(box->toolTip(), "");
    EXPECT_EQ(box->palette().color(QPalette::WindowText), black);
    EXPECT_EQ(redPixels(box), 0);
    EXPECT_EQ(monitor.logStatus.linesWritten(), 1);
    EXPECT_EQ(monitor.logStatus.linesLost(), 2);
}

// With the daily log's path shown in the record box's tooltip, a loss comes before the path
// in the tooltip the user sees, and the caption turns red; once lines are written again the
// tooltip is the path alone.
TEST(MainWindowLogLoss, TheRecordBoxGivesTheLossThenThePath) {
    testing::guiApp();
    testing::VirtualTime time({2024, 3, 15, 14, 30, 0});
    testing::FakeSerialDevice device;
    testing::FakeFiles files("/opt/pemvora");
    const std::string path = "/opt/pemvora/QUMA2024315.csv";
    files.putDirectory(path);
    Monitor monitor(Services{time.clock(), device, files});
    time.drive(monitor.form.时钟2);
    MainWindow window(monitor.form);
    // Holds a reference to `path`, which is declared before the window and so outlives it.
    window.setLogPathDescriber([&path] { return std::string(path); });
    window.setLogStatus(monitor.logStatus);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget* box = window.control("记录数据选择框");
    ASSERT_NE(box, nullptr);
    // Sends the event Qt sends when a tooltip is due, then reads the tooltip, so text that is put
    // together only at that moment is seen too. sendEvent() returns after the event has been
    // handled, so no wait is needed.
    const auto shownTip = [box] {
        QHelpEvent show(QEvent::ToolTip, QPoint(2, 2), box->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(box, &show);
        return box->toolTip().toStdString();
    };
    EXPECT_EQ(shownTip(), path);

    monitor.form.记录数据选择框.click();
    time.advance(2000);
    EXPECT_EQ(shownTip(),
              "lines lost from 2024-03-15 14:30:01 on: cannot open QUMA2024315.csv: is a "
              "directory\n" +
                  path);
    EXPECT_EQ(box->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_GT(redPixels(box), 20) << "the caption is drawn in red";

    files.put(path, "");
    time.advance(1000);
    EXPECT_EQ(shownTip(), path);
    EXPECT_EQ(redPixels(box), 0);
}

TEST_F(MainWindowTest, LampToolTipGivesTheBrokerLinkAfterThePortsState) {
    QWidget* lamp = at("外形框1");
    std::string link = "connected to mqtt://127.0.0.1:1883 as pemvora/bench-com9";
    // The describer reads `link` by reference, so the test can change the link's state later
    // without setting a new describer.
    window->setLinkDescriber([&link] { return link; });
    EXPECT_EQ(lamp->toolTip().toStdString(), "MQTT: " + link);
    device.refuseOpen("COM9: no such device");
    form.端口1.setPortNumber(9);
    ASSERT_FALSE(form.端口1.start());
    form.外形框1.setFillColor(platform::kRed);
    EXPECT_EQ(lamp->toolTip().toStdString(), "COM9: no such device\nMQTT: " + link);
    link = "reconnecting in 4 s";
    // Changing the string tells the window nothing; this call makes it ask the describer again.
    window->refreshLampToolTip();
    EXPECT_EQ(lamp->toolTip().toStdString(), "COM9: no such device\nMQTT: reconnecting in 4 s");
    link.clear();
    // With an empty description the "MQTT: " line goes away entirely, and the port's own message
    // is left alone.
    window->refreshLampToolTip();
    EXPECT_EQ(lamp->toolTip(), "COM9: no such device") << "nothing published: as before";
}

// The lamp's tooltip follows each raise and clear at once, after the port's state and the link;
// the lamp itself is drawn as before.
TEST_F(MainWindowTest, LampToolTipNamesTheRaisedAlarms) {
    QWidget* lamp = at("外形框1");
    history::ConditionError error;
    // A local of the test, so it would be gone before the fixture's window; that is why the window
    // is reset at the end.
    history::Alarms alarms({*history::parseAlarmRule("low=V<100", error),
                            *history::parseAlarmRule("load=A>5", error)});
    window->setLinkDescriber([] { return std::string("connected"); });
    window->setAlarms(alarms);
    const QImage drawn = lamp->grab().toImage();
    EXPECT_EQ(lamp->toolTip().toStdString(), "MQTT: connected");
    std::int64_t frames = 0;
    // Feeds one set of readings. The frame count rises with each call, so every tick stands for a
    // newly decoded frame, and the watts stay fixed because neither rule looks at them.
    const auto tick = [&](std::string_view volts, std::string_view amps, int second) {
        alarms.tick(history::TickReadings{.portOpen = true,
                                          .framesDecoded = ++frames,
                                          .fresh = true,
                                          .volts = volts,
                                          .amps = amps,
                                          .watts = "1.000"},
                    platform::LocalTime{2027, 1, 3, 14, 30, second});
    };
    tick("14.612", "1.000", 5);
    EXPECT_EQ(lamp->toolTip().toStdString(),
              "MQTT: connected\nalarm low raised at 14:30:05: 14.612 V");
    // The voltage is still below 100, so the first alarm stays raised with the time and value of
    // its start, 14.612 V at 14:30:05, not the newer 14.650. The current of 5.500 is above 5 and
    // adds the second alarm below it.
    tick("14.650", "5.500", 6);
    EXPECT_EQ(lamp->toolTip().toStdString(),
              "MQTT: connected\nalarm low raised at 14:30:05: 14.612 V\n"
              "alarm load raised at 14:30:06: 5.500 A");
    // 101.00 is no longer below 100, so the first alarm's line goes while the second one stays
    // unchanged.
    tick("101.00", "5.500", 7);
    EXPECT_EQ(lamp->toolTip().toStdString(),
              "MQTT: connected\nalarm load raised at 14:30:06: 5.500 A");
    EXPECT_EQ(lamp->grab().toImage(), drawn);
    window.reset();  // before the alarms it watches
}

TEST_F(MainWindowTest, PortNumberToolTipsComeFromTheDescriber) {
    window->setPortDescriber(
        [](int n) { return n == 3 ? std::string("/dev/ttyUSB0") : std::string("none"); });
    auto* combo = static_cast<QComboBox*>(at("串口号"));
    combo->showPopup();
    // Row n holds port n + 1: row 2 is COM3, the one number the describer knows here, and row 0 is
    // COM1.
    EXPECT_EQ(combo->itemData(2, Qt::ToolTipRole).toString(), "COM3: /dev/ttyUSB0");
    EXPECT_EQ(combo->itemData(0, Qt::ToolTipRole).toString(), "COM1: none");
    combo->hidePopup();
}

// Tints the application's window colour. Edit boxes must take it as their background and labels as
// their window colour, while the combo box stays white and the readings stay blue.
TEST_F(MainWindowTest, ButtonFaceFollowsAStyleSwitchedOnAfterTheWindowWasBuilt) {
    const QPalette before = QApplication::palette();
    QPalette tinted = before;
    tinted.setColor(QPalette::Window, QColor(200, 10, 200));
    QApplication::setPalette(tinted);
    QCoreApplication::processEvents();  // Qt posts the change to the widgets
    EXPECT_EQ(at("电压显示框")->palette().color(QPalette::Base), QColor(200, 10, 200));
    EXPECT_EQ(at("标签2")->palette().color(QPalette::Window), QColor(200, 10, 200));
    EXPECT_EQ(at("串口号")->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(at("电压显示框")->palette().color(QPalette::Text), QColor(0, 0, 255));
    // The application is shared with the tests that run after this one, so its palette has to be
    // put back.
    QApplication::setPalette(before);
    QCoreApplication::processEvents();
    EXPECT_EQ(at("电压显示框")->palette().color(QPalette::Base), before.color(QPalette::Window));
}

// ---- What a person sees ----

QColor colourOf(platform::Color c) {
    return platform::qt::toQColor(c);
}

TEST_F(MainWindowTest, LampShowsItsColourAtItsCentre) {
    // The lamp's box starts at 208, 17. Half of its 24 px width and half of the 16 px circle lead
    // to 220, 25.
    const QPoint centre(208 + 12, 17 + 8);
    struct Case {
        const char* name;
        platform::Color fill;
    };
    const Case cases[] = {
        {"dark grey at start", 0x00606060},
        {"green: open", platform::kGreen},
        {"red: failed", platform::kRed},
        {"grey: closed", platform::kGrey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case sets nothing, so it checks the colour the lamp has from the start rather
        // than one given by the test.
        if (c.fill != 0x00606060) {
            form.外形框1.setFillColor(c.fill);
        }
        const QImage image = testing::screenshot(*window);
        EXPECT_EQ(image.pixelColor(centre), colourOf(c.fill));
        // The circle is 16 px across within the 24 px wide box: its sides show the window.
        EXPECT_EQ(image.pixelColor(208 + 1, 17 + 8), window->palette().color(QPalette::Window));
    }
}

// The bounding box of the blue text pixels inside `area`; empty when there are none.
QRect blueInk(const QImage& image, const QRect& area) {
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // An area may start left of the image, as the chart's does at -5, and reading a pixel
        // there is not valid.
        for (int x = std::max(0, area.left()); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 180 && c.red() < 110 && c.green() < 110) {
                // Uniting a null rectangle with another gives the other one, so the first blue
                // pixel starts the box and later ones widen it.
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

TEST_F(MainWindowTest, ReadingsShowInTheirBoxesAligned) {
    struct Case {
        const char* name;
        platform::EditBox& box;
        const char* text;
        Align align;
    };
    const Case cases[] = {
        {"电压显示框", form.电压显示框, "12.345", Align::Right},
        {"电流显示框", form.电流显示框, "1.234", Align::Right},
        {"功率显示框", form.功率显示框, "15.23", Align::Right},
        {"电阻显示框", form.电阻显示框, "10.00", Align::Right},
        {"瓦时显示框", form.瓦时显示框, "0.123", Align::Right},
        {"安时显示框", form.安时显示框, "0.010", Align::Right},
        {"天数", form.天数, "1", Align::Centre},
        {"小时", form.小时, "23", Align::Centre},
        {"分钟", form.分钟, "5", Align::Centre},
        {"秒数", form.秒数, "59", Align::Centre},
    };
    // All boxes are filled before the one screenshot, so a reading that spills into a neighbour's
    // box would upset that box's check.
    for (const Case& c : cases) {
        c.box.setText(c.text);
    }
    const QImage image = testing::screenshot(*window);
    testing::keepScreenshot(image, "readings");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect box = at(c.name)->geometry();
        const QRect ink = blueInk(image, box);
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GT(ink.height(), 25);  // digits of a 48 px font
        // Right-aligned ink must end within 8 px of the right edge and leave more than 8 px free
        // on the left, so text that merely fills the box does not pass. Centred ink may be off the
        // middle by 3 px at most.
        if (c.align == Align::Right) {
            EXPECT_GE(ink.right(), box.right() - 8);
            EXPECT_GT(ink.left(), box.left() + 8);
        } else {
            EXPECT_LE(std::abs(ink.center().x() - box.center().x()), 3);
        }
    }
    // A longer reading reaches further left.
    const int shortLeft = blueInk(image, at("功率显示框")->geometry()).left();
    // Six characters in place of the five of "15.23". The right end stays put, so the ink has to
    // begin further left.
    form.功率显示框.setText("1234.5");
    const QImage longer = testing::screenshot(*window);
    EXPECT_LT(blueInk(longer, at("功率显示框")->geometry()).left(), shortLeft);
}

// The picture of one character in `font`, cut to its ink.
QImage glyphPicture(const QFont& font, QChar character) {
    // Each character gets the same canvas and the same centring, so two pictures can be compared
    // as whole images.
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, 96, 96), Qt::AlignCenter, QString(character));
    // Painting has to be finished before the image is handed out.
    painter.end();
    return image;
}

// Counts the pixels darker than middle grey, so faint smoothing at the edges adds nothing.
int inkOf(const QImage& image) {
    int ink = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ink += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    return ink;
}

TEST_F(MainWindowTest, ChineseTextsRenderWithRealGlyphs) {
    for (const ControlLayout& layout : windowControls()) {
        const QString text = toQ(layout.text);
        QWidget* widget = window->control(layout.name);
        if (widget == nullptr || !layout.shown || text.isEmpty()) {
            continue;
        }
        SCOPED_TRACE(std::string(layout.name));
        const QFont font = widget->font();
        // A character no font has: whatever Qt draws for it is the missing-glyph picture.
        const QImage missing = glyphPicture(font, QChar(0xE000));
        // Characters already drawn are skipped, because a repeated one would match its own earlier
        // picture and fail the look-alike check. ASCII characters are skipped as well, since only
        // the Chinese glyphs are in question.
        std::set<QChar> seen;
        std::vector<QImage> pictures;
        for (const QChar character : text) {
            if (character.unicode() < 0x80 || !seen.insert(character).second) {
                continue;
            }
            const QImage picture = glyphPicture(font, character);
            EXPECT_GT(inkOf(picture), 8)
                << "no ink for U+" << std::hex << static_cast<int>(character.unicode());
            EXPECT_NE(picture, missing) << "a missing-glyph box for U+" << std::hex
                                        << static_cast<int>(character.unicode());
            for (const QImage& other : pictures) {
                // Catches a font that draws the same substitute for different characters even when
                // that substitute differs from the missing-glyph picture.
                EXPECT_NE(picture, other) << "two characters look alike";
            }
            pictures.push_back(picture);
        }
    }
}

TEST_F(MainWindowTest, LabelsShowTheirTextInTheirPlace) {
    const QImage image = testing::screenshot(*window);
    testing::keepScreenshot(image, "window");
    for (const char* name : {"标签2", "标签1", "标签16", "标签3"}) {
        SCOPED_TRACE(name);
        const QRect area = at(name)->geometry();
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                // Only nearly black pixels count, so the background and the soft edges of the
                // letters do not. More than 60 of them means there is real text and not a stray
                // line.
                dark += qGray(image.pixel(x, y)) < 80 ? 1 : 0;
            }
        }
        EXPECT_GT(dark, 60);
    }
}

TEST_F(MainWindowTest, StandardControlsAreFramedInTheSchemesColour) {
    const QImage image = testing::screenshot(*window);
    const QColor frame(123, 158, 189);
    const QRect button = at("按钮1")->geometry();
    // Taken halfway down the left edge, away from the corners, where a style may round the frame.
    EXPECT_EQ(image.pixelColor(button.left(), button.center().y()), frame);
    const QRect combo = at("串口号")->geometry();
    EXPECT_EQ(image.pixelColor(combo.left(), combo.center().y()), frame);
    // The last pixel of the 677 by 597 client area, which must show the plain window colour.
    EXPECT_EQ(image.pixelColor(676, 596), window->palette().color(QPalette::Window)) << "margin";
}

}  // namespace
}  // namespace pemvora::app::qt
