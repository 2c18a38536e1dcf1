#pragma once

#include <functional>
#include <vector>

#include "platform/notifier.h"

namespace pemvora::platform {

class RadioGroup;

// A radio button; `checked` is 1 when selected, 0 when not: an integer as the form stores it
// (see CheckBox).
class RadioBox {
public:
    explicit RadioBox(int checked = 0) : checked_(checked != 0 ? 1 : 0) {}
    RadioBox(const RadioBox&) = delete;
    RadioBox& operator=(const RadioBox&) = delete;

    [[nodiscard]] int checked() const { return checked_; }

    // A program's write: sets only this button and raises no event, so writing 1 here leaves the
    // other buttons of the group as they were.
    void setChecked(int checked) {
        const int value = checked != 0 ? 1 : 0;
        if (value == checked_) {
            return;
        }
        checked_ = value;
        changed.notify();
    }

    // A user's click (mouse, or an arrow key from the other button): checks this button and
    // unchecks the rest of its group, then raises the click event.
    void click();

    std::function<void()> onClick;
    Notifier changed;

private:
    friend class RadioGroup;
    int checked_;
    RadioGroup* group_ = nullptr;
};

// The radio buttons of one window, of which a user's click leaves exactly one checked.
class RadioGroup {
public:
    RadioGroup() = default;
    RadioGroup(const RadioGroup&) = delete;
    RadioGroup& operator=(const RadioGroup&) = delete;

    void add(RadioBox& box) {
        box.group_ = this;
        members_.push_back(&box);
    }

private:
    friend class RadioBox;
    std::vector<RadioBox*> members_;
};

inline void RadioBox::click() {
    if (group_ != nullptr) {
        for (RadioBox* other : group_->members_) {
            if (other != this) {
                other->setChecked(0);
            }
        }
    }
    setChecked(1);
    if (onClick) {
        onClick();
    }
}

}  // namespace pemvora::platform
