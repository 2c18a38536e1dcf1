/*
 * Holds a fill colour and tells its listeners when a write really changes it.
 */
#pragma once

#include "platform/color.h"
#include "platform/notifier.h"

namespace pemvora::platform {

// A filled shape, here the round status lamp.
class ShapeBox {
public:
    explicit ShapeBox(Color fill) : fill_(fill) {}
    ShapeBox(const ShapeBox&) = delete;
    ShapeBox& operator=(const ShapeBox&) = delete;

    [[nodiscard]] Color fillColor() const { return fill_; }
    void setFillColor(Color fill) {
        if (fill == fill_) {
            return;
        }
        // Stored before the notice, so that a listener reading fillColor() gets the new colour.
        fill_ = fill;
        changed.notify();
    }

    Notifier changed;

private:
    Color fill_;
};

}  // namespace pemvora::platform
