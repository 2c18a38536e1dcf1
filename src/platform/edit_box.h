#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "platform/notifier.h"

namespace pemvora::platform {

enum class Typing { Refused, Accepted };

// A single-line text box. Its text is the state that the logic reads back.
class EditBox {
public:
    explicit EditBox(std::string text = {}, Typing typing = Typing::Refused)
        : text_(std::move(text)), typing_(typing) {}
    EditBox(const EditBox&) = delete;
    EditBox& operator=(const EditBox&) = delete;

    // A fresh copy of what the box shows now.
    [[nodiscard]] std::string text() const { return text_; }

    // What the box shows now, without a copy: valid until the box is next written.
    [[nodiscard]] std::string_view textView() const { return text_; }

    // Replaces the whole text at once; the next read returns exactly this. Every write notifies,
    // also one of the same text, so an observer sees each time a handler writes the box.
    void setText(std::string text) {
        // Into the room the box has: the frame buffer is emptied and filled again 17 times a
        // second, and would otherwise give its room back each time.
        if (text.size() <= text_.capacity()) {
            text_.assign(text);
        } else {
            text_ = std::move(text);
        }
        changed.notify();
    }

    // setText(text() + more), without copying the text there is.
    void append(std::string_view more) {
        // Byte by byte: the frame buffer grows by one to four bytes at a time, 240 times a
        // second, too few to be worth a call to copy them.
        for (const char c : more) {
            text_.push_back(c);
        }
        changed.notify();
    }

    [[nodiscard]] bool acceptsTyping() const { return typing_ == Typing::Accepted; }

    // What a user typed or pasted into the box's view. A read-only box refuses it and keeps its
    // text. The box has one line: a pasted line break becomes a space, so it can never split a
    // line of the daily log.
    bool type(std::string text) {
        if (!acceptsTyping()) {
            return false;
        }
        for (char& c : text) {
            if (c == '\r' || c == '\n') {
                c = ' ';
            }
        }
        setText(std::move(text));
        return true;
    }

    Notifier changed;

private:
    std::string text_;
    Typing typing_;
};

}  // namespace pemvora::platform
