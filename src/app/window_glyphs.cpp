#include "app/window_glyphs.h"

#include <set>
#include <string_view>

#include "app/window_layout.h"

namespace pemvora::app {
namespace {

// The UTF-8 characters of `text`, each added to `glyphs` once.
void addCharacters(std::string_view text, std::set<std::string>& glyphs) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        if (lead >= 0xF0) {
            length = 4;
        } else if (lead >= 0xE0) {
            length = 3;
        } else if (lead >= 0xC0) {
            length = 2;
        }
        glyphs.insert(std::string(text.substr(i, length)));
        i += length;
    }
}

}  // namespace

std::string windowGlyphs(const platform::LineChart& chart) {
    std::set<std::string> glyphs;
    for (char c = ' '; c <= '~'; ++c) {
        glyphs.insert(std::string(1, c));
    }
    for (const ControlLayout& row : windowControls()) {
        addCharacters(row.text, glyphs);
    }
    addCharacters(chart.chartTitle(), glyphs);
    addCharacters(chart.horizontalTitle(), glyphs);
    addCharacters(chart.verticalTitle(), glyphs);
    for (int curve = 0; curve < chart.curveCount(); ++curve) {
        addCharacters(chart.nameOf(curve), glyphs);
    }
    std::string all;
    for (const std::string& glyph : glyphs) {
        all += glyph;
    }
    return all;
}

}  // namespace pemvora::app
