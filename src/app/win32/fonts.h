#pragma once

#include <windows.h>

#include <map>
#include <tuple>

#include "app/win32/gdi_object.h"
#include "app/window_layout.h"

namespace pemvora::app::win32 {

// The window's fonts by the layout's FontSpec at a DPI, each made once with CreateFontW and
// deleted with the set. The default GUI font is the system's own (DEFAULT_GUI_FONT) at the
// system DPI, at which the system made it, and that font's height scaled at any other DPI. A font
// whose face the table leaves to the system is made narrower, its height kept, where a text the
// table sets in it would not fit its control's width.
class FontSet {
public:
    FontSet() = default;
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    // `wanted` as the table stores it, at 96 dpi: its height is scaled to `dpi`.
    HFONT font(const FontSpec& wanted, int dpi);

private:
    std::map<std::tuple<std::string_view, int, int, int>, Font> fonts_;
};

// The height of a line of text in `font`, in pixels (tmHeight).
int textHeight(HFONT font);

}  // namespace pemvora::app::win32
