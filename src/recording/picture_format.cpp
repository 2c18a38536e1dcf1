/*
 * Reads a picture's format from the text after the last dot of the path's last component, so a dot
 * in a directory's name ("runs.png/ramp") counts for nothing.
 */
#include "recording/picture_format.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace pemvora::recording {

std::optional<PictureFormat> pictureFormatOf(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) {
        return std::nullopt;  // no extension, or a hidden file's name (".png")
    }
    std::string extension(name.substr(dot + 1));
    // tolower takes the values of unsigned char: a UTF-8 byte above 127 may be negative as a plain
    // char.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "png") {
        return PictureFormat::Png;
    }
    if (extension == "svg") {
        return PictureFormat::Svg;
    }
    if (extension == "pdf") {
        return PictureFormat::Pdf;
    }
    return std::nullopt;
}

}  // namespace pemvora::recording
