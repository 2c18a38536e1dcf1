#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/win32/gdi_object.h"

namespace pemvora::platform::win32 {

// A text that a font must draw within a width: UTF-8, and the width in pixels.
struct TextToFit {
    std::string text;
    int width = 0;
    friend bool operator<(const TextToFit& a, const TextToFit& b) {
        return std::tie(a.text, a.width) < std::tie(b.text, b.width);
    }
};

// A window's fonts, each made once and deleted with the set.
class FontSet {
public:
    FontSet() = default;
    FontSet(const FontSet&) = delete;
    FontSet& operator=(const FontSet&) = delete;

    // The system's default GUI font (DEFAULT_GUI_FONT) at `dpi`: the system's own at the system
    // DPI, at which the system made it, and that font's height scaled at any other DPI.
    HFONT defaultGuiFont(int dpi);

    // A font made with CreateFontW from a face name (empty: the system chooses the face), a
    // character height in pixels as drawn (the em, not the cell) and a weight (400, 700, 900);
    // never italic, underlined or struck out. Where a text of `mustFit` would not fit its width
    // in it, the font is made narrower, its height kept, until each one does (or none narrower
    // is left). The default GUI font where the system makes none.
    HFONT font(std::string_view face, int pixelHeight, int weight,
               std::vector<TextToFit> mustFit = {});

private:
    std::map<int, Font> defaultGui_;  // by DPI
    std::map<std::tuple<std::string, int, int, std::vector<TextToFit>>, Font> fonts_;
};

// The height of a line of text in `font`, in pixels (tmHeight).
int textHeight(HFONT font);

}  // namespace pemvora::platform::win32
