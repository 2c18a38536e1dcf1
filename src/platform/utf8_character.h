#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pemvora::platform {

// The first character of a UTF-8 text, as the text's encoders step through it.
struct Utf8Character {
    // Its code point; -1 for bytes that are no well-formed character: a stray or invalid byte,
    // a sequence cut short or broken off, an overlong form, a surrogate or a point past U+10FFFF.
    std::int32_t codePoint = -1;
    // The bytes it takes, at least 1: a well-formed character's own, or a broken one's lead byte
    // and the continuation bytes that follow it, up to the length the lead byte announces.
    std::size_t size = 1;
};

// `text` must not be empty.
Utf8Character firstUtf8Character(std::string_view text);

}  // namespace pemvora::platform
