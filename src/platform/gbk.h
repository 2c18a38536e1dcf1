#pragma once

#include <string>
#include <string_view>

namespace pemvora::platform {

// The GBK (code page 936) bytes of a UTF-8 text. A character that GBK lacks, and a byte that is
// not valid UTF-8, becomes "?".
std::string utf8ToGbk(std::string_view utf8);

}  // namespace pemvora::platform
