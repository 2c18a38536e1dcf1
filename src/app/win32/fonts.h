#pragma once

#include <windows.h>

#include <map>
#include <tuple>

#include "app/window_layout.h"

namespace pemvora::app::win32 {

// The window's fonts by the layout's FontSpec, each made once with CreateFontW and deleted with
// the set. The default GUI font is the system's own (DEFAULT_GUI_FONT).
class FontSet {
public:
    FontSet() = default;
    ~FontSet();
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    HFONT font(const FontSpec& wanted);

private:
    std::map<std::tuple<std::string_view, int, int>, HFONT> fonts_;
};

// The height of a line of text in `font`, in pixels (tmHeight).
int textHeight(HFONT font);

}  // namespace pemvora::app::win32
