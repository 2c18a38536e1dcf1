#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pemvora::testing {

// "A1 07 00 10" as bytes; white space between byte pairs is optional. Throws on a bad digit.
std::vector<std::uint8_t> hexBytes(std::string_view hex);

// Bytes as "A1 07 00 10".
std::string hexText(std::string_view bytes);

}  // namespace pemvora::testing
