#include "platform/gbk.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include "platform/utf8_character.h"

namespace pemvora::platform {
namespace {

class Converter {
public:
    Converter() : cd_(iconv_open("GBK", "UTF-8")) {}
    ~Converter() {
        if (valid()) {
            iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    [[nodiscard]] bool valid() const {
        return cd_ != reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
    }
    [[nodiscard]] iconv_t handle() const { return cd_; }

private:
    iconv_t cd_;
};

}  // namespace

std::string utf8ToGbk(std::string_view utf8) {
    Converter converter;
    std::string out;
    if (!converter.valid()) {
        // No GBK table on this system: ASCII passes, everything else is unknown.
        for (char c : utf8) {
            out.push_back(static_cast<unsigned char>(c) < 0x80 ? c : '?');
        }
        return out;
    }
    out.reserve(utf8.size());
    std::size_t pos = 0;
    std::array<char, 256> buffer{};
    while (pos < utf8.size()) {
        // iconv takes a non-const input pointer but does not write through it.
        char* in =
            const_cast<char*>(utf8.data() + pos);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
        std::size_t inLeft = utf8.size() - pos;
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t rc = iconv(converter.handle(), &in, &inLeft, &outPtr, &outLeft);
        const int error = rc == static_cast<std::size_t>(-1) ? errno : 0;
        out.append(buffer.data(), static_cast<std::size_t>(outPtr - buffer.data()));
        pos = utf8.size() - inLeft;
        if (error == EILSEQ || error == EINVAL) {
            // Unknown or broken character: one "?" for it, then carry on after it.
            out.push_back('?');
            pos += firstUtf8Character(utf8.substr(pos)).size;
            iconv(converter.handle(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

}  // namespace pemvora::platform
