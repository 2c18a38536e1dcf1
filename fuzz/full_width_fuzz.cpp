// Folds arbitrary text, and text typed in full-width forms, to ASCII: folding gives back the ASCII
// text that was widened, never grows a text, and a folded text has nothing left to fold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/text_ops.h"

namespace {

using pemvora::platform::foldFullWidth;

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

void appendUtf8(std::string& out, char32_t c) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
}

// Each input byte with its top bit set stands for the full-width form of its lower seven bits
// (U+FF01..U+FF5E for "!" to "~", U+3000 for a space), where there is one; the ASCII text is
// those seven bits.
struct Typed {
    std::string ascii;
    std::string wide;
};

Typed typedText(const std::uint8_t* data, std::size_t size) {
    Typed typed;
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = static_cast<char>(data[i] & 0x7F);
        typed.ascii.push_back(c);
        const bool widen = (data[i] & 0x80) != 0;
        if (widen && c == ' ') {
            appendUtf8(typed.wide, U'\u3000');
        } else if (widen && c >= '!' && c <= '~') {
            appendUtf8(typed.wide, static_cast<char32_t>(0xFF01 + (c - '!')));
        } else {
            typed.wide.push_back(c);
        }
    }
    return typed;
}

bool isAscii(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Typed typed = typedText(data, size);
    const std::string folded = foldFullWidth(typed.wide);
    check(folded == typed.ascii);
    check(isAscii(folded));
    check(foldFullWidth(typed.ascii) == typed.ascii);

    // Any bytes at all, valid UTF-8 or not.
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const std::string rawFolded = foldFullWidth(raw);
    check(rawFolded.size() <= raw.size());
    check(foldFullWidth(rawFolded) == rawFolded);
    return 0;
}
