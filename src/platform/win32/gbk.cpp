#include "platform/gbk.h"

#include <windows.h>

#include <climits>
#include <cstddef>
#include <cstdint>

namespace pemvora::platform {
namespace {

constexpr UINT kGbkCodePage = 936;

// Length of the UTF-8 sequence that starts with byte b (1 for a stray byte).
std::size_t sequenceLength(unsigned char b) {
    if (b >= 0xF0 && b <= 0xF4) {
        return 4;
    }
    if (b >= 0xE0) {
        return b <= 0xEF ? 3 : 1;
    }
    if (b >= 0xC2) {
        return 2;
    }
    return 1;
}

bool isContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// The code point of the well-formed sequence of `length` bytes at `text`, or -1 (overlong,
// a surrogate, past U+10FFFF, or cut short).
std::int32_t decode(std::string_view text, std::size_t length) {
    if (text.size() < length) {
        return -1;
    }
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t i = 1; i < length; ++i) {
        if (!isContinuation(byte(i))) {
            return -1;
        }
    }
    std::int32_t point = 0;
    switch (length) {
        case 1:
            return byte(0) < 0x80 ? byte(0) : -1;
        case 2:
            return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
        case 3:
            point = ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
            return point < 0x800 || (point >= 0xD800 && point <= 0xDFFF) ? -1 : point;
        default:
            point = ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
                    (byte(3) & 0x3F);
            return point < 0x10000 || point > 0x10FFFF ? -1 : point;
    }
}

}  // namespace

// Code page 936 is Windows' GBK. Windows would give "??" for a character beyond the BMP (one
// "?" per UTF-16 unit), would "best-fit" some characters GBK lacks to a look-alike (µ to μ), and
// gives the Private Use Area bytes of its own; Linux gives one "?" for each. Those characters
// and broken sequences are therefore made "?" here first, one per character, and best fit is
// refused, so that the bytes are those of Linux.
std::string utf8ToGbk(std::string_view utf8) {
    std::wstring wide;
    wide.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t length = sequenceLength(static_cast<unsigned char>(utf8[pos]));
        const std::int32_t point = decode(utf8.substr(pos), length);
        // Code page 936 maps the Private Use Area into GBK's user-defined rows; glibc's GBK,
        // like GBK itself, has none of it.
        const bool privateUse = point >= 0xE000 && point <= 0xF8FF;
        if (point >= 0 && point <= 0xFFFF && !privateUse) {
            wide.push_back(static_cast<wchar_t>(point));
            pos += length;
            continue;
        }
        wide.push_back(L'?');
        if (point > 0xFFFF || privateUse) {
            pos += length;
            continue;
        }
        // A broken sequence: its lead byte and the continuation bytes that follow it.
        std::size_t skip = 1;
        while (skip < length && pos + skip < utf8.size() &&
               isContinuation(static_cast<unsigned char>(utf8[pos + skip]))) {
            ++skip;
        }
        pos += skip;
    }
    if (wide.empty() || wide.size() > INT_MAX / 2) {
        return {};
    }
    const int units = static_cast<int>(wide.size());
    std::string out(wide.size() * 2, '\0');
    BOOL unknown = FALSE;
    const int written =
        ::WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), units, out.data(),
                              static_cast<int>(out.size()), "?", &unknown);
    out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return out;
}

}  // namespace pemvora::platform
