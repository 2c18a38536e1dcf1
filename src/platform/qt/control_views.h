#pragma once

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/button.h"
#include "platform/check_box.h"
#include "platform/color.h"
#include "platform/combo_box.h"
#include "platform/edit_box.h"
#include "platform/notifier.h"
#include "platform/qt/qt_conversions.h"
#include "platform/radio_box.h"
#include "platform/shape_box.h"

// The Qt widgets of the form's control kinds. Each view binds one model control both ways: a
// program's write to the model shows at once, a user's action goes to the model (which applies
// the kind's rules and raises the event), and a view never echoes the model's notice back into
// it. A view keeps a reference to its control: the control must outlive the view.
namespace pemvora::platform::qt {

// EditBox: a single-line QLineEdit. A box that refuses typing is read-only (it still takes the
// focus, so its text can be selected and copied).
class EditBoxView : public QLineEdit {
public:
    explicit EditBoxView(platform::EditBox& box, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showModel();

    platform::EditBox& box_;
    platform::Notifier::Subscription subscription_;
    bool typing_ = false;  // the model's notice of the user's own typing is not shown again
    // What the line shows, as the model's text: a write of the same text (the data stamp takes
    // one a byte, the readings one a frame) costs no layout and no repaint.
    std::string shown_;
};

// ComboBox: a drop-down list (the user can only pick an item). Under the program's styles
// (see DropDownFusionStyle) its list drops below the box, kVisibleItems at a time with a scroll
// bar for the rest, and is at least kMinimumDroppedHeight pixels high; each item is one pixel
// higher than its font would make it. Esc while the list is dropped closes the list and
// nothing else: no shortcut of the window sees it.
class ComboBoxView : public QComboBox {
public:
    static constexpr int kMinimumDroppedHeight = 160;
    static constexpr int kVisibleItems = 10;

    explicit ComboBoxView(platform::ComboBox& box, QWidget* parent = nullptr);

    // The tooltip of the item at `index` (0-based), asked each time the list drops or the
    // tooltip shows, so it can tell what is true now; also the box's own tooltip for its
    // selected item. Unset: no tooltips.
    void setItemToolTip(std::function<QString(int index)> toolTip);

    void showPopup() override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showModel();

    platform::ComboBox& box_;
    platform::Notifier::Subscription subscription_;
    std::function<QString(int)> itemToolTip_;
};

// CheckBox: a user's click goes to the model, which toggles it and raises the click.
class CheckBoxView : public QCheckBox {
public:
    CheckBoxView(platform::CheckBox& box, const QString& caption, QWidget* parent = nullptr);

    // The tooltip, asked now and again each time the tooltip shows, so it can tell what is
    // true then. Unset: the tooltip is left as it is.
    void setToolTipSource(std::function<QString()> toolTip);

protected:
    void nextCheckState() override {}  // the model decides the state
    bool event(QEvent* event) override;

private:
    platform::CheckBox& box_;
    platform::Notifier::Subscription subscription_;
    std::function<QString()> toolTip_;
};

// RadioBox: a user's click anywhere in the button's rectangle (not only on its indicator and
// caption) goes to the model, which checks this one, unchecks the rest of its group and then
// raises the click. Arrow keys are handed to linkArrowKeys' rule.
class RadioBoxView : public QRadioButton {
public:
    RadioBoxView(platform::RadioBox& box, const QString& caption, QWidget* parent = nullptr);

    [[nodiscard]] platform::RadioBox& box() const { return box_; }

    // Called with the key for each of the four arrow keys while this button has the focus.
    std::function<void(int key)> onArrowKey;

protected:
    void nextCheckState() override {}  // the model decides the state
    [[nodiscard]] bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void keyPressEvent(QKeyEvent* event) override;

private:
    platform::RadioBox& box_;
    platform::Notifier::Subscription subscription_;
};

// Every arrow key on one of `group` moves the focus to the next (Right, Down) or previous (Left,
// Up) one, wrapping round, and clicks it: with two buttons, every arrow goes to the other.
void linkArrowKeys(const std::vector<RadioBoxView*>& group);

// Button: a push button that is never a default button, so Enter presses nothing.
class ButtonView : public QPushButton {
public:
    explicit ButtonView(platform::Button& button, QWidget* parent = nullptr);

private:
    platform::Button& button_;
    platform::Notifier::Subscription subscription_;
};

// ShapeBox: the largest circle centred in the rectangle, filled with the fill colour, no
// outline, over the parent's background.
class ShapeBoxView : public QWidget {
public:
    explicit ShapeBoxView(platform::ShapeBox& shape, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    platform::ShapeBox& shape_;
    platform::Notifier::Subscription subscription_;
};

// Label: fills its rectangle with its background, then draws its text in one line,
// left-aligned and vertically centred, without border; it never takes the focus.
class LabelView : public QLabel {
public:
    explicit LabelView(const QString& text, QWidget* parent = nullptr);
};

}  // namespace pemvora::platform::qt
