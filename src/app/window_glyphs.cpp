/*
 * Gathers the characters of the window's own texts into one UTF-8 string. The set drops repeats
 * and sorts by bytes, so the result does not depend on the order in which the texts are added.
 */
#include "app/window_glyphs.h"

#include <set>
#include <string_view>

#include "app/window_layout.h"
#include "platform/utf8_character.h"

namespace pemvora::app {
namespace {

// The UTF-8 characters of `text`, each added to `glyphs` once.
void addCharacters(std::string_view text, std::set<std::string>& glyphs) {
    for (std::size_t i = 0; i < text.size();) {
        // Steps by whole characters: "Ω" takes two bytes, so both go in as one glyph and i moves
        // by 2. A size of 0 would keep the loop from ending.
        const std::size_t size = platform::firstUtf8Character(text.substr(i)).size;
        glyphs.insert(std::string(text.substr(i, size)));
        i += size;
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
