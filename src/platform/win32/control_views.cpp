#include "platform/win32/control_views.h"

#include <algorithm>

#include "platform/win32/gdi_object.h"
#include "platform/win32/wide_text.h"

namespace pemvora::platform::win32 {

std::string windowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    const int length = ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(std::max(length, 0)));
    return narrow(text);
}

void setWindowText(HWND window, const std::string& text) {
    if (windowText(window) != text) {
        ::SetWindowTextW(window, widen(text).c_str());
    }
}

// ---- Button ----

ButtonView::ButtonView(HWND window, platform::Button& button)
    : ControlView(window), button_(button) {
    setWindowText(handle(), button_.caption());
    changed_ = button_.changed.subscribe([this] { setWindowText(handle(), button_.caption()); });
}

void ButtonView::command(WORD code) {
    if (code == BN_CLICKED) {
        button_.click();
    }
}

// ---- Check box ----

CheckBoxView::CheckBoxView(HWND window, platform::CheckBox& box) : ControlView(window), box_(box) {
    show();
    changed_ = box_.changed.subscribe([this] { show(); });
}

void CheckBoxView::show() {
    ::SendMessageW(handle(), BM_SETCHECK, box_.checked() == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
}

void CheckBoxView::command(WORD code) {
    if (code != BN_CLICKED) {
        return;
    }
    // BS_AUTOCHECKBOX has toggled itself already; the model toggles too, raises its click, and
    // the box then shows what the handler left.
    box_.click();
    show();
}

// ---- Radio button ----

RadioBoxView::RadioBoxView(HWND window, platform::RadioBox& box) : ControlView(window), box_(box) {
    show();
    changed_ = box_.changed.subscribe([this] { show(); });
}

void RadioBoxView::show() {
    ::SendMessageW(handle(), BM_SETCHECK, box_.checked() == 1 ? BST_CHECKED : BST_UNCHECKED, 0);
}

void RadioBoxView::command(WORD code) {
    // An arrow key within the group checks the next button and sends BN_CLICKED for it too.
    if (code == BN_CLICKED && ::SendMessageW(handle(), BM_GETCHECK, 0, 0) == BST_CHECKED) {
        box_.click();
        show();
    }
}

// ---- Edit box ----

EditBoxView::EditBoxView(HWND window, platform::EditBox& box) : ControlView(window), box_(box) {
    auto showText = [this] {
        showing_ = true;
        setWindowText(handle(), box_.text());
        showing_ = false;
    };
    showText();
    changed_ = box_.changed.subscribe(showText);
}

void EditBoxView::command(WORD code) {
    if (code != EN_CHANGE || showing_) {
        return;
    }
    const std::string typed = windowText(handle());
    if (!box_.type(typed)) {
        return;
    }
    // A pasted line break became a space in the model: show what it holds.
    showing_ = true;
    setWindowText(handle(), box_.text());
    showing_ = false;
}

// ---- Drop-down list ----

ComboBoxView::ComboBoxView(HWND window, platform::ComboBox& box) : ControlView(window), box_(box) {
    for (const std::string& item : box_.items()) {
        ::SendMessageW(handle(), CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(widen(item).c_str()));
    }
    auto showSelection = [this] {
        ::SendMessageW(handle(), CB_SETCURSEL, box_.selectedIndex(), 0);
    };
    showSelection();
    changed_ = box_.changed.subscribe(showSelection);
}

void ComboBoxView::command(WORD code) {
    if (code == CBN_SELCHANGE) {
        const LRESULT index = ::SendMessageW(handle(), CB_GETCURSEL, 0, 0);
        if (index != CB_ERR) {
            box_.select(static_cast<std::size_t>(index));
        }
    }
}

// ---- Lamp ----

ShapeBoxView::ShapeBoxView(HWND window, platform::ShapeBox& shape)
    : ControlView(window), shape_(shape) {
    changed_ = shape_.changed.subscribe([this] { ::InvalidateRect(handle(), nullptr, TRUE); });
}

void ShapeBoxView::paint(const DRAWITEMSTRUCT& item) const {
    const RECT& area = item.rcItem;
    ::FillRect(item.hDC, &area, ::GetSysColorBrush(COLOR_BTNFACE));
    if (shape_.fillColor() == platform::kNoFill) {
        return;
    }
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    const int diameter = std::min(width, height);
    const int left = area.left + (width - diameter) / 2;
    const int top = area.top + (height - diameter) / 2;
    const Brush fill(::CreateSolidBrush(shape_.fillColor()));
    // Outlined in its own colour: a figure drawn with a pen spans its bounding rectangle up to,
    // not including, the right and bottom edges, so the circle is `diameter` across. (Without a
    // pen Windows leaves a pixel more out, as it documents for Rectangle; wine does not.)
    const Pen edge(::CreatePen(PS_SOLID, 1, shape_.fillColor()));
    const HGDIOBJ oldBrush = ::SelectObject(item.hDC, fill.get());
    const HGDIOBJ oldPen = ::SelectObject(item.hDC, edge.get());
    ::Ellipse(item.hDC, left, top, left + diameter, top + diameter);
    ::SelectObject(item.hDC, oldPen);
    ::SelectObject(item.hDC, oldBrush);
}

}  // namespace pemvora::platform::win32
