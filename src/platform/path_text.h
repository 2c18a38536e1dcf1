#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace pemvora::platform {

// Paths are UTF-8 texts inside the program. std::filesystem::path reads a plain std::string in
// the system's narrow encoding, which on Windows is a code page, not UTF-8; these two convert
// through UTF-8 on every system.
inline std::filesystem::path pathOf(std::string_view utf8) {
    return {std::u8string(utf8.begin(), utf8.end())};
}

inline std::string textOf(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return {utf8.begin(), utf8.end()};
}

}  // namespace pemvora::platform
