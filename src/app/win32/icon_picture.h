#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

namespace pemvora::app::win32 {

// What an icon shows: its size in pixels and a digest (FNV-1a, 64 bits) of its colour pixels,
// read as 32-bit top-down rows, so that two icons can be told equal or not across processes.
struct IconPicture {
    int width = 0;
    int height = 0;
    std::uint64_t digest = 0;
    friend bool operator==(const IconPicture&, const IconPicture&) = default;
};

// nullopt for no icon, or one whose pixels cannot be read.
std::optional<IconPicture> iconPicture(HICON icon);

}  // namespace pemvora::app::win32
