#pragma once

#include <functional>

#include "platform/notifier.h"

namespace pemvora::platform {

// A check box; `checked` is 1 when ticked, 0 when not. It is an integer, not a bool, because
// the form stores it so and the handlers test it against 1 and 0 as written; any other value
// written is stored as 1.
class CheckBox {
public:
    explicit CheckBox(int checked = 0) : checked_(checked != 0 ? 1 : 0) {}
    CheckBox(const CheckBox&) = delete;
    CheckBox& operator=(const CheckBox&) = delete;

    [[nodiscard]] int checked() const { return checked_; }

    // A program's write: sets the state and raises no event.
    void setChecked(int checked) {
        const int value = checked != 0 ? 1 : 0;
        if (value == checked_) {
            return;
        }
        checked_ = value;
        changed.notify();
    }

    // A user's click: toggles, then raises the click event.
    void click() {
        setChecked(checked_ == 0 ? 1 : 0);
        if (onClick) {
            onClick();
        }
    }

    std::function<void()> onClick;
    Notifier changed;

private:
    int checked_;
};

}  // namespace pemvora::platform
