#pragma once

#include <optional>
#include <string_view>

namespace pemvora::recording {

// The kinds of picture `pemvora plot` writes.
enum class PictureFormat { Png, Svg, Pdf };

// The names a picture may end in, for a user to read.
inline constexpr const char* kPictureExtensions = ".png, .svg or .pdf";

// The format that a picture's file name asks for by its extension, in any case ("ramp.PNG");
// nullopt for any other name ("ramp.jpg", "ramp").
std::optional<PictureFormat> pictureFormatOf(std::string_view path);

}  // namespace pemvora::recording
