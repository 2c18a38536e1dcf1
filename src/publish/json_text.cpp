/*
 * Checks and writes single JSON values as text, so a reading is not converted to a binary number
 * on the way. The number check moves one index through sign, integer part, fraction and exponent
 * in that order. Number output relies on this check, while string output escapes its text byte by
 * byte.
 */
#include "publish/json_text.h"

#include <array>

namespace pemvora::publish {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Moves `at` past a run of digits; false when there is none.
bool skipDigits(std::string_view text, std::size_t& at) {
    const std::size_t start = at;
    while (at < text.size() && isDigit(text[at])) {
        ++at;
    }
    return at > start;
}

}  // namespace

bool isJsonNumber(std::string_view text) {
    std::size_t at = 0;
    if (at < text.size() && text[at] == '-') {
        ++at;
    }
    // A leading zero is the whole integer part: for "012" the index stops at 1 and the length
    // comparison at the end rejects the text.
    if (at < text.size() && text[at] == '0') {
        ++at;
    } else if (!skipDigits(text, at)) {
        return false;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        if (!skipDigits(text, at)) {
            return false;
        }
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            ++at;
        }
        if (!skipDigits(text, at)) {
            return false;
        }
    }
    return at == text.size();
}

std::string jsonNumberOrNull(std::string_view text) {
    return isJsonNumber(text) ? std::string(text) : std::string("null");
}

std::string jsonString(std::string_view text) {
    constexpr std::array<char, 16> kHex{'0', '1', '2', '3', '4', '5', '6', '7',
                                        '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    std::string quoted = "\"";
    for (const char c : text) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would compare below 0x20 and be escaped
        // as a control character.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20) {
            quoted += "\\u00";
            quoted += kHex[byte >> 4];
            quoted += kHex[byte & 0xF];
        } else {
            quoted += c;
        }
    }
    quoted += '"';
    return quoted;
}

}  // namespace pemvora::publish
