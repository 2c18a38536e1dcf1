#include "platform/gbk.h"

#include <windows.h>

#include <climits>
#include <cstddef>
#include <cstdint>

#include "platform/utf8_character.h"

namespace pemvora::platform {
namespace {

constexpr UINT kGbkCodePage = 936;

}  // namespace

// Code page 936 is Windows' GBK. Windows would give "??" for a character beyond the BMP (one
// "?" per UTF-16 unit), would "best-fit" some characters GBK lacks to a look-alike (µ to μ), and
// gives the Private Use Area bytes of its own; Linux gives one "?" for each. Those characters
// and broken sequences are therefore made "?" here first, one per character, and best fit is
// refused, so that the bytes are those of Linux.
std::string utf8ToGbk(std::string_view utf8) {
    std::wstring wide;
    wide.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const Utf8Character character = firstUtf8Character(utf8.substr(pos));
        pos += character.size;
        const std::int32_t point = character.codePoint;
        // Code page 936 maps the Private Use Area into GBK's user-defined rows; glibc's GBK,
        // like GBK itself, has none of it.
        const bool privateUse = point >= 0xE000 && point <= 0xF8FF;
        wide.push_back(point >= 0 && point <= 0xFFFF && !privateUse ? static_cast<wchar_t>(point)
                                                                    : L'?');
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
