#include "platform/utf8_character.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace pemvora::platform {
namespace {

// Where one character ends decides where the next begins: a broken sequence must take its
// continuation bytes with it (one "?" for it in GBK), and no more, so that what follows is kept.
TEST(FirstUtf8Character, TakesOneWholeCharacterOrOneBrokenSequence) {
    const struct {
        const char* name;
        std::string_view text;
        std::int32_t codePoint;
        std::size_t size;
    } cases[] = {
        {"ASCII", "Ab", 'A', 1},
        {"two bytes", "\xCE\xA9x", 0x3A9, 2},             // Ω
        {"three bytes", "\xE6\x97\xB6x", 0x65F6, 3},      // 时
        {"four bytes", "\xF0\x9F\x98\x80x", 0x1F600, 4},  // 😀
        {"the last of the BMP", "\xEF\xBF\xBF", 0xFFFF, 3},
        {"the last code point", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"a stray continuation byte", "\x80\x80", -1, 1},
        {"a byte never in UTF-8", "\xFF\x80", -1, 1},
        {"an overlong lead of two bytes", "\xC1\x81", -1, 1},
        {"broken off by ASCII",
         "\xE4"
         "b",
         -1, 1},
        {"broken off after one continuation",
         "\xE4\xB8"
         "b",
         -1, 2},
        {"cut short at the end", "\xE4\xB8", -1, 2},
        {"an overlong form of three bytes", "\xE0\x80\xAF", -1, 3},
        {"a surrogate", "\xED\xA0\x80", -1, 3},
        {"past U+10FFFF", "\xF4\x90\x80\x80", -1, 4},
        {"a lead past U+10FFFF", "\xF5\x80\x80\x80", -1, 1},
    };
    for (const auto& c : cases) {
        const Utf8Character character = firstUtf8Character(c.text);
        EXPECT_EQ(character.codePoint, c.codePoint) << c.name;
        EXPECT_EQ(character.size, c.size) << c.name;
    }
}

}  // namespace
}  // namespace pemvora::platform
