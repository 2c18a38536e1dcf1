/*
 * Checks the Qt views of the platform controls in both directions: a write to a model has to show
 * in its widget, and a key press or mouse click on the widget has to change the model and raise
 * its event. Each view is built on an existing model and is destroyed before it. QTest delivers
 * its key and mouse events synchronously, so results are read right after the input without
 * running an event loop. Keyboard tests first need an active window, while click and drawing tests
 * can do without one.
 */
#include "platform/qt/control_views.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QTest>
#include <string>
#include <vector>

#include "gui_app.h"

namespace pemvora::platform::qt {
namespace {

class ControlViews : public ::testing::Test {
protected:
    // Before any member widget of a derived fixture.
    ControlViews() { testing::guiApp(); }

    // Shows `widget` in a window of its own and gives it the keyboard focus.
    void showFocused(QWidget& widget) {
        widget.show();
        // Only a widget in the active window can hold the keyboard focus, so the activation has to
        // be complete before setFocus() below. The ASSERT needs a function returning void, which
        // this helper is.
        widget.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
        widget.setFocus();
    }
};

TEST_F(ControlViews, EditBoxShowsEveryWriteAtOnce) {
    platform::EditBox box("0");
    EditBoxView view(box);
    EXPECT_EQ(view.text(), "0");
    // No events are processed between this write and the check, so the view has to take the text
    // over inside setText() itself.
    box.setText("12.345");
    EXPECT_EQ(view.text(), "12.345");
    box.setText("");
    EXPECT_EQ(view.text(), "");
}

TEST_F(ControlViews, TypingReachesABoxThatAcceptsItWithoutEcho) {
    platform::EditBox box("15", platform::Typing::Accepted);
    EditBoxView view(box);
    int notices = 0;
    const auto counting = box.changed.subscribe([&] { ++notices; });
    showFocused(view);
    // With the cursor between "1" and "5", the typed 2 gives "125" and moves the cursor from 1 to
    // 2. Starting at the end would hide a cursor jump.
    view.setCursorPosition(1);
    QTest::keyClick(&view, Qt::Key_2);
    EXPECT_EQ(box.text(), "125");
    EXPECT_EQ(notices, 1);
    // Had the model's notice been shown again, the cursor would have jumped to the end.
    EXPECT_EQ(view.cursorPosition(), 2);
    // Goes in at cursor position 2, between "12" and "5". A letter is taken as readily as a digit.
    QTest::keyClicks(&view, "x");
    EXPECT_EQ(box.text(), "12x5");
}

TEST_F(ControlViews, ReadOnlyBoxRefusesTyping) {
    platform::EditBox box("7");
    EditBoxView view(box);
    showFocused(view);
    EXPECT_TRUE(view.isReadOnly());
    QTest::keyClicks(&view, "99");
    // Deletion is tried as well as insertion; either one would change the "7".
    QTest::keyClick(&view, Qt::Key_Backspace);
    EXPECT_EQ(box.text(), "7");
    EXPECT_EQ(view.text(), "7");
}

TEST_F(ControlViews, ComboBoxIsADropDownListBoundBothWays) {
    platform::ComboBox box({"1", "2", "3"});
    ComboBoxView view(box);
    EXPECT_FALSE(view.isEditable());
    EXPECT_EQ(view.currentText(), "1");
    showFocused(view);
    QTest::keyClick(&view, Qt::Key_Down);  // a user's pick
    EXPECT_EQ(box.text(), "2");
    // The index counts from 0, so 2 picks the third item, "3".
    box.select(2);
    EXPECT_EQ(view.currentText(), "3");
}

TEST_F(ControlViews, DroppedListIsAtLeast160PixelsHigh) {
    std::vector<std::string> twenty;
    for (int n = 1; n <= 20; ++n) {
        twenty.push_back(std::to_string(n));
    }
    struct Case {
        const char* name;
        std::vector<std::string> items;
    };
    // Twenty rows and three rows: with the short list it is the minimum, not the content, that has
    // to make the popup high enough.
    const Case cases[] = {
        {"twenty port numbers", twenty},
        {"three items", {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::ComboBox box(c.items);
        ComboBoxView view(box);
        view.show();
        view.showPopup();
        QWidget* popup = view.view()->window();
        // The list has to sit in a top-level window of its own; otherwise the height checked below
        // would be that of the combo box's window.
        ASSERT_NE(popup, view.window());
        EXPECT_TRUE(popup->isVisible());
        EXPECT_GE(popup->height(), ComboBoxView::kMinimumDroppedHeight);
        // One pixel higher than the font's line.
        EXPECT_EQ(view.view()->sizeHintForRow(0), view.view()->fontMetrics().height() + 1);
        view.hidePopup();
    }
}

TEST_F(ControlViews, ComboBoxToolTipsAskTheHookForEachItem) {
    platform::ComboBox box({"1", "2"});
    ComboBoxView view(box);
    std::vector<int> asked;
    view.setItemToolTip([&](int index) {
        asked.push_back(index);
        return QString("item %1").arg(index);
    });
    view.show();
    view.showPopup();
    EXPECT_EQ(view.itemData(1, Qt::ToolTipRole).toString(), "item 1");
    view.hidePopup();
    box.select(1);
    // The help event is sent directly, which avoids waiting for the hover delay. With item 1
    // selected, the closed box has to show that item's tip.
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), view.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&view, &help);
    EXPECT_EQ(view.toolTip(), "item 1");
}

TEST_F(ControlViews, CheckBoxClickTogglesBeforeItsEvent) {
    platform::CheckBox box(0);
    CheckBoxView view(box, "保存记录数据为:");
    std::vector<int> seen;
    // The handler reads the state during the event. Toggling first gives 1 and then 0 over two
    // clicks; raising the event first would give 0 and then 1.
    box.onClick = [&] { seen.push_back(box.checked()); };
    view.show();
    // Close to the left edge at half height, where a check box draws its indicator.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(6, view.height() / 2));
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(6, view.height() / 2));
    EXPECT_EQ(seen, (std::vector<int>{1, 0}));
    EXPECT_FALSE(view.isChecked());
    box.setChecked(1);  // a program's write: shown, no event
    EXPECT_TRUE(view.isChecked());
    EXPECT_EQ(seen.size(), 2U);
}

// Two radio buttons as the window has them, the first checked.
class RadioPair : public ControlViews {
protected:
    // The models join the group before their views exist, and the arrow keys are linked once both
    // views do. The window is the parent of the views and deletes them.
    void SetUp() override {
        group.add(box1);
        group.add(box2);
        view1 = new RadioBoxView(box1, "电压0-10V", &window);
        view2 = new RadioBoxView(box2, "电压0-100V", &window);
        view1->setGeometry(0, 0, 200, 30);
        view2->setGeometry(0, 40, 200, 30);
        linkArrowKeys({view1, view2});
        // Builds a handler that notes its button and both states at the moment of the event: "2
        // 01" means the second button was clicked and found itself checked and the first one
        // unchecked.
        auto record = [this](const char* name) {
            return [this, name] {
                clicks.push_back(std::string(name) + " " + std::to_string(box1.checked()) +
                                 std::to_string(box2.checked()));
            };
        };
        box1.onClick = record("1");
        box2.onClick = record("2");
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Members are destroyed in reverse order, so the window goes first and takes the views with it
    // while the models and the group are still alive.
    platform::RadioBox box1{1};
    platform::RadioBox box2{0};
    platform::RadioGroup group;
    QWidget window;
    RadioBoxView* view1 = nullptr;
    RadioBoxView* view2 = nullptr;
    // Each click event with the check states (1, 2) it found.
    std::vector<std::string> clicks;
};

TEST_F(RadioPair, MouseClickChecksBeforeTheEvent) {
    QTest::mouseClick(view2, Qt::LeftButton, {}, QPoint(6, 15));
    EXPECT_EQ(clicks, (std::vector<std::string>{"2 01"}));
    EXPECT_FALSE(view1->isChecked());
    EXPECT_TRUE(view2->isChecked());
    // Clicking the checked one keeps it checked and raises its click again.
    QTest::mouseClick(view2, Qt::LeftButton, {}, QPoint(6, 15));
    EXPECT_EQ(clicks.back(), "2 01");
    EXPECT_TRUE(view2->isChecked());
}

TEST_F(RadioPair, EveryArrowKeyMovesToTheOtherAndClicksIt) {
    const std::pair<Qt::Key, const char*> keys[] = {{Qt::Key_Right, "Right"},
                                                    {Qt::Key_Left, "Left"},
                                                    {Qt::Key_Up, "Up"},
                                                    {Qt::Key_Down, "Down"}};
    for (const auto& [key, keyName] : keys) {
        SCOPED_TRACE(keyName);
        clicks.clear();
        // Both states are written, since a write to one button leaves the other as it is. Neither
        // write adds to `clicks`.
        box1.setChecked(1);
        box2.setChecked(0);
        view1->setFocus();
        QTest::keyClick(view1, key);
        EXPECT_EQ(clicks, (std::vector<std::string>{"2 01"}));
        EXPECT_EQ(QApplication::focusWidget(), view2);
        // With two buttons every arrow key leads to the other one, so the same key pressed again
        // has to come back to the first.
        QTest::keyClick(view2, key);
        EXPECT_EQ(clicks.back(), "1 10");
        EXPECT_EQ(QApplication::focusWidget(), view1);
        EXPECT_TRUE(view1->isChecked());
        EXPECT_FALSE(view2->isChecked());
    }
}

TEST_F(RadioPair, ProgramWriteSetsOnlyThatButton) {
    // A program's write goes past the group, so both buttons end up checked. Only a click brings
    // the exclusive choice with it.
    box2.setChecked(1);
    EXPECT_TRUE(view1->isChecked());
    EXPECT_TRUE(view2->isChecked());
    EXPECT_TRUE(clicks.empty());
}

TEST_F(ControlViews, ButtonRaisesClickAndShowsCaptionWrites) {
    platform::Button button("开始记时");
    ButtonView view(button);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    EXPECT_EQ(view.text(), "开始记时");
    // With autoDefault on, Enter could press the button inside a dialog.
    EXPECT_FALSE(view.autoDefault());
    view.show();
    QTest::mouseClick(&view, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    button.setCaption("停止记时");
    EXPECT_EQ(view.text(), "停止记时");
}

TEST_F(ControlViews, ShapeBoxIsTheLargestCentredCircleWithoutOutline) {
    platform::ShapeBox shape(platform::kGreen);
    QWidget window;
    window.setFixedSize(40, 30);
    auto* view = new ShapeBoxView(shape, &window);
    // The diameter is the smaller side, 16, and (24 - 16) / 2 = 4 px stay free at the left and
    // right. The centre is at (12, 8) within the view.
    view->setGeometry(8, 7, 24, 16);  // the lamp's rectangle: a 16 px circle from x 4 to 20
    const QColor face = window.palette().color(QPalette::Window);
    QImage image = testing::screenshot(window);
    const int y = 7 + 8;
    EXPECT_EQ(image.pixelColor(8 + 12, y), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(8 + 5, y), QColor(0, 255, 0));  // just inside: no outline
    EXPECT_EQ(image.pixelColor(8 + 2, y), face);               // left of the circle
    // Two rows above the bottom edge on the centre column, so the fill has to reach nearly the
    // full height.
    EXPECT_EQ(image.pixelColor(8 + 12, 7 + 14), QColor(0, 255, 0));
    shape.setFillColor(platform::kRed);
    image = testing::screenshot(window);
    EXPECT_EQ(image.pixelColor(8 + 12, y), QColor(255, 0, 0));
    // Without a fill, the window's own colour has to show where the circle was.
    shape.setFillColor(platform::kNoFill);
    image = testing::screenshot(window);
    EXPECT_EQ(image.pixelColor(8 + 12, y), face);
}

}  // namespace
}  // namespace pemvora::platform::qt
