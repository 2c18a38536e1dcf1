/*
 * Holds a button's caption and reports user clicks through onClick and caption changes through
 * changed.
 */
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/notifier.h"

namespace pemvora::platform {

class Button {
public:
    explicit Button(std::string caption) : caption_(std::move(caption)) {}
    Button(const Button&) = delete;
    Button& operator=(const Button&) = delete;

    [[nodiscard]] std::string caption() const { return caption_; }
    void setCaption(std::string caption) {
        if (caption == caption_) {
            return;
        }
        // Stored before the notification, so an observer that calls caption() reads the new text.
        caption_ = std::move(caption);
        changed.notify();
    }

    // A user's click: raises the click event.
    void click() const {
        // Calling an empty std::function throws, so a button without a handler ignores the click.
        if (onClick) {
            onClick();
        }
    }

    std::function<void()> onClick;
    Notifier changed;

private:
    std::string caption_;
};

}  // namespace pemvora::platform
