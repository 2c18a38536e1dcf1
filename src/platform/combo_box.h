#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/notifier.h"

namespace pemvora::platform {

// A drop-down list: the user can only pick one of its items.
class ComboBox {
public:
    explicit ComboBox(std::vector<std::string> items, std::size_t selected = 0)
        : items_(std::move(items)), selected_(selected < items_.size() ? selected : 0) {}
    ComboBox(const ComboBox&) = delete;
    ComboBox& operator=(const ComboBox&) = delete;

    // The text of the selected item; empty when the list is empty.
    [[nodiscard]] std::string text() const {
        return selected_ < items_.size() ? items_[selected_] : std::string();
    }
    [[nodiscard]] const std::vector<std::string>& items() const { return items_; }
    [[nodiscard]] std::size_t selectedIndex() const { return selected_; }

    // A user's pick from the list; an index past the end is ignored.
    void select(std::size_t index) {
        if (index >= items_.size() || index == selected_) {
            return;
        }
        selected_ = index;
        changed.notify();
    }

    Notifier changed;

private:
    std::vector<std::string> items_;
    std::size_t selected_;
};

}  // namespace pemvora::platform
