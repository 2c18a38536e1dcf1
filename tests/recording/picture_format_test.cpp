/*
 * Checks that pictureFormatOf reads a format from the extension of a path's last part, in any
 * letter case, and returns nullopt when that part has no known extension.
 */
#include "recording/picture_format.h"

#include <gtest/gtest.h>

#include <optional>

namespace pemvora::recording {
namespace {

TEST(PictureFormatTest, TheExtensionNamesTheFormatInAnyCase) {
    // What follows the last dot decides: ramp.v2.pdf is a Pdf, while ramp.png.bak ends in bak and
    // has no format.
    const struct {
        const char* path;
        std::optional<PictureFormat> format;
    } cases[] = {
        {"ramp.png", PictureFormat::Png},
        {"RAMP.PNG", PictureFormat::Png},
        {"out/ramp.svg", PictureFormat::Svg},
        {"ramp.Pdf", PictureFormat::Pdf},
        {"ramp.v2.pdf", PictureFormat::Pdf},
        {"ramp.jpg", std::nullopt},
        {"ramp.png.bak", std::nullopt},
        {"ramp", std::nullopt},
        {".png", std::nullopt},          // a hidden file's whole name
        {"out.png/ramp", std::nullopt},  // the folder's name is not the file's
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pictureFormatOf(c.path), c.format) << c.path;
    }
}

}  // namespace
}  // namespace pemvora::recording
