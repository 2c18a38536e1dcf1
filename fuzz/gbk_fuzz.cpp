// Encodes arbitrary bytes, and valid texts of the Basic Multilingual Plane, as GBK, and decodes
// the result again: it is always whole GBK, and each character of a valid text comes back as
// itself or as the "?" that stands for a character GBK lacks; ASCII and the unified ideographs
// U+4E00..U+9FA5 (all in GBK) always come back.
#include <iconv.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gbk.h"

namespace {

using pemvora::platform::utf8ToGbk;

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// The code points of a UTF-8 text, or nothing when it is not valid UTF-8 (overlong forms,
// surrogates and values past U+10FFFF included).
std::optional<std::vector<char32_t>> codePoints(std::string_view text) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        char32_t c = 0;
        char32_t least = 0;
        if (b0 < 0x80) {
            length = 1;
            c = b0;
        } else if ((b0 & 0xE0) == 0xC0) {
            length = 2;
            c = b0 & 0x1F;
            least = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            length = 3;
            c = b0 & 0x0F;
            least = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            length = 4;
            c = b0 & 0x07;
            least = 0x10000;
        } else {
            return std::nullopt;
        }
        if (i + length > text.size()) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80) {
                return std::nullopt;
            }
            c = (c << 6) | (b & 0x3F);
        }
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return std::nullopt;
        }
        points.push_back(c);
        i += length;
    }
    return points;
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The UTF-8 text of whole GBK bytes, or nothing when iconv finds them broken or incomplete.
std::optional<std::string> gbkToUtf8(const std::string& gbk) {
    iconv_t cd = iconv_open("UTF-8", "GBK");
    check(cd != reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1)));
    std::string out;
    // iconv takes a non-const input pointer but does not write through it.
    char* in = const_cast<char*>(gbk.data());
    std::size_t inLeft = gbk.size();
    std::array<char, 256> buffer{};
    bool whole = true;
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), static_cast<std::size_t>(outPtr - buffer.data()));
        if (rc == static_cast<std::size_t>(-1) && outLeft == buffer.size()) {
            whole = false;  // no progress: a broken or cut sequence
            break;
        }
    }
    iconv_close(cd);
    return whole ? std::optional<std::string>(out) : std::nullopt;
}

bool alwaysInGbk(char32_t c) {
    return c < 0x80 || (c >= 0x4E00 && c <= 0x9FA5);
}

void checkValidText(const std::vector<char32_t>& points, const std::string& utf8) {
    const std::optional<std::string> back = gbkToUtf8(utf8ToGbk(utf8));
    check(back.has_value());
    const std::optional<std::vector<char32_t>> backPoints = codePoints(*back);
    check(backPoints.has_value() && backPoints->size() == points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const char32_t got = (*backPoints)[i];
        check(got == points[i] || (got == U'?' && !alwaysInGbk(points[i])));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    check(gbkToUtf8(utf8ToGbk(raw)).has_value());
    if (const auto points = codePoints(raw)) {
        checkValidText(*points, raw);
    }

    // Two bytes a character, surrogates left out: mostly ideographs and other non-ASCII text.
    std::vector<char32_t> points;
    std::string utf8;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const auto c = static_cast<char32_t>((data[i] << 8) | data[i + 1]);
        if (c < 0xD800 || c > 0xDFFF) {
            points.push_back(c);
            appendUtf8(utf8, c);
        }
    }
    checkValidText(points, utf8);
    return 0;
}
