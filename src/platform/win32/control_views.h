#pragma once

#include <windows.h>

#include <string>

#include "platform/button.h"
#include "platform/check_box.h"
#include "platform/combo_box.h"
#include "platform/edit_box.h"
#include "platform/notifier.h"
#include "platform/radio_box.h"
#include "platform/shape_box.h"

// One view per kind of control: a native child window bound both ways to its model control.
// The main window creates the child and hands each WM_COMMAND notification of it to its view.
namespace pemvora::platform::win32 {

// The text of a window, as UTF-8.
std::string windowText(HWND window);
// Sets a window's text from UTF-8 when it differs, so that an unchanged write does not repaint.
void setWindowText(HWND window, const std::string& text);

class ControlView {
public:
    explicit ControlView(HWND window) : window_(window) {}
    ControlView(const ControlView&) = delete;
    ControlView& operator=(const ControlView&) = delete;
    virtual ~ControlView() = default;

    [[nodiscard]] HWND handle() const { return window_; }
    // A WM_COMMAND notification code from the child.
    virtual void command(WORD /*code*/) {}

private:
    HWND window_;
};

class ButtonView final : public ControlView {
public:
    ButtonView(HWND window, platform::Button& button);
    void command(WORD code) override;

private:
    platform::Button& button_;
    platform::Notifier::Subscription changed_;
};

class CheckBoxView final : public ControlView {
public:
    CheckBoxView(HWND window, platform::CheckBox& box);
    void command(WORD code) override;

private:
    void show();
    platform::CheckBox& box_;
    platform::Notifier::Subscription changed_;
};

class RadioBoxView final : public ControlView {
public:
    RadioBoxView(HWND window, platform::RadioBox& box);
    void command(WORD code) override;

private:
    void show();
    platform::RadioBox& box_;
    platform::Notifier::Subscription changed_;
};

// An EDIT: what the model holds is shown; what the user types goes to a box that accepts it.
class EditBoxView final : public ControlView {
public:
    EditBoxView(HWND window, platform::EditBox& box);
    void command(WORD code) override;

private:
    platform::EditBox& box_;
    platform::Notifier::Subscription changed_;
    bool showing_ = false;  // our own SetWindowText raises EN_CHANGE too
};

// A CBS_DROPDOWNLIST COMBOBOX holding the model's items.
class ComboBoxView final : public ControlView {
public:
    ComboBoxView(HWND window, platform::ComboBox& box);
    void command(WORD code) override;

private:
    platform::ComboBox& box_;
    platform::Notifier::Subscription changed_;
};

// The round lamp: an owner-drawn STATIC, painted by paint() from the parent's WM_DRAWITEM.
class ShapeBoxView final : public ControlView {
public:
    ShapeBoxView(HWND window, platform::ShapeBox& shape);
    void paint(const DRAWITEMSTRUCT& item) const;

private:
    platform::ShapeBox& shape_;
    platform::Notifier::Subscription changed_;
};

}  // namespace pemvora::platform::win32
