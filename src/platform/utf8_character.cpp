/*
 * Decodes the character at the front of a byte string: the lead byte sets a length, continuation
 * bytes are counted up to it, and only a complete sequence becomes a code point, which is then
 * range-checked.
 */
#include "platform/utf8_character.h"

namespace pemvora::platform {
namespace {

// Length of the UTF-8 sequence that starts with byte b (1 for a stray byte).
std::size_t sequenceLength(unsigned char b) {
    if (b >= 0xF0 && b <= 0xF4) {
        return 4;
    }
    if (b >= 0xE0) {
        return b <= 0xEF ? 3 : 1;
    }
    // C0 and C1 could only begin overlong forms, so they get length 1, as a stray 80 to BF does.
    if (b >= 0xC2) {
        return 2;
    }
    return 1;
}

bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

}  // namespace

Utf8Character firstUtf8Character(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const std::size_t length = sequenceLength(byte(0));
    Utf8Character character;
    // The lead byte is counted from the start. E4 B8 41 stops at size 2 with code point -1,
    // leaving 41 for the next call.
    while (character.size < length && character.size < text.size() &&
           isContinuation(byte(character.size))) {
        ++character.size;
    }
    if (character.size < length) {
        return character;
    }
    std::int32_t point = 0;
    switch (length) {
        case 1:
            point = byte(0) < 0x80 ? byte(0) : -1;
            break;
        case 2:
            point = ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
            break;
        case 3:
            point = ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
            // ED A0 80 gives 0xD800, a surrogate, and so -1.
            point = point < 0x800 || (point >= 0xD800 && point <= 0xDFFF) ? -1 : point;
            break;
        default:
            point = ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
                    (byte(3) & 0x3F);
            point = point < 0x10000 || point > 0x10FFFF ? -1 : point;
            break;
    }
    character.codePoint = point;
    return character;
}

}  // namespace pemvora::platform
