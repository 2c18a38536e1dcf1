#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <string_view>

namespace pemvora::platform::qt {

// The families of the window's own faces: the Noto Sans CJK SC, Noto Sans Mono CJK SC and Noto
// Serif CJK SC faces the window falls back to, cut down at build time to the characters of the
// window's own texts (app/window_glyphs.h) and renamed, as their licence asks of a modified
// font. Where they are not loaded, the lists below skip them.
inline constexpr const char* kWindowSans = "Pemvora Sans CJK SC";
inline constexpr const char* kWindowSansMono = "Pemvora Sans Mono CJK SC";
inline constexpr const char* kWindowSerif = "Pemvora Serif CJK SC";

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

// Where the window's own faces are: fonts/ beside the program in the build tree, or
// share/pemvora/fonts under the prefix it is installed in; empty when neither is there.
QString windowFacesFolder();

// Loads every face (*.otf) of `folder` as an application font; returns how many loaded. Call
// it after the application object exists and before the first text is drawn.
int loadWindowFaces(const QString& folder);

}  // namespace pemvora::platform::qt
