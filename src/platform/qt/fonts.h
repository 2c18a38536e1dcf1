#pragma once

#include <QFont>
#include <QStringList>
#include <string_view>

namespace pemvora::platform::qt {

// Pixel height of the system's default GUI font (9 pt at 96 dpi).
inline constexpr int kDefaultGuiPixelHeight = 12;

// The faces to try for a stored face name, best first: the named face where the machine has it,
// then faces of the same kind that a Debian desktop has or can install (Noto CJK, Lato). An empty
// name is the system's default GUI font. The list goes to QFont::setFamilies, so the choice does
// not hang on the aliases of the machine's font configuration.
QStringList fontFamilies(std::string_view face);

// A font made from a stored face name, a character height in pixels (0: the default GUI font's
// height) and a weight (400, 700, 900); never italic, underlined or struck out.
QFont makeFont(std::string_view face, int pixelHeight, int weight);

}  // namespace pemvora::platform::qt
