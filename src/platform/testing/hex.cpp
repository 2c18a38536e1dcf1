/*
 * Converts between bytes and hex text, one 4-bit half at a time with the high half first. Reading
 * takes either letter case and throws on malformed text; writing gives capitals with one space
 * between bytes.
 */
#include "platform/testing/hex.h"

#include <stdexcept>

namespace pemvora::testing {
namespace {

int nibble(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    throw std::invalid_argument("not a hex digit");
}

}  // namespace

std::vector<std::uint8_t> hexBytes(std::string_view hex) {
    std::vector<std::uint8_t> bytes;
    // The first digit of a pair while it waits for the second, else -1. For "A1" it holds 10, and
    // the byte becomes 10 * 16 + 1 = 161.
    int high = -1;
    for (const char c : hex) {
        if (c == ' ' || c == '\n' || c == '\t') {
            continue;
        }
        const int value = nibble(c);
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + value));
            high = -1;
        }
    }
    if (high >= 0) {
        throw std::invalid_argument("odd number of hex digits");
    }
    return bytes;
}

std::string hexText(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        // Made unsigned first, since a negative char would give a wrong index into kDigits.
        const auto b = static_cast<unsigned char>(c);
        if (!out.empty()) {
            out.push_back(' ');
        }
        out.push_back(kDigits[b >> 4U]);
        out.push_back(kDigits[b & 0x0FU]);
    }
    return out;
}

}  // namespace pemvora::testing
