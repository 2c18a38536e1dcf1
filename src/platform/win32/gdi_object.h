#pragma once

#include <windows.h>

#include <utility>

namespace pemvora::platform::win32 {

// How a kind of drawing object is given back: DeleteObject for GDI's own (brushes, fonts, pens,
// bitmaps), DestroyIcon for an icon that was made, not loaded shared.
template <class Handle>
struct GdiRelease {
    void operator()(Handle object) const { ::DeleteObject(object); }
};
template <>
struct GdiRelease<HICON> {
    void operator()(HICON icon) const { ::DestroyIcon(icon); }
};

// A drawing object this side owns: given back when the holder goes or takes another, never
// while it is selected into a DC (select it out first). Moves; no copies. An empty holder
// (nullptr, as a failed Create* returns) gives back nothing.
template <class Handle>
class GdiObject {
public:
    GdiObject() = default;
    explicit GdiObject(Handle object) : object_(object) {}
    ~GdiObject() { reset(); }
    GdiObject(GdiObject&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    GdiObject& operator=(GdiObject&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.object_, nullptr));
        }
        return *this;
    }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    [[nodiscard]] Handle get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

    // Gives back the object held, if any, and holds `object` from now on.
    void reset(Handle object = nullptr) {
        if (object_ != nullptr) {
            GdiRelease<Handle>{}(object_);
        }
        object_ = object;
    }

private:
    Handle object_ = nullptr;
};

using Brush = GdiObject<HBRUSH>;
using Font = GdiObject<HFONT>;
using Pen = GdiObject<HPEN>;
using Bitmap = GdiObject<HBITMAP>;

}  // namespace pemvora::platform::win32
