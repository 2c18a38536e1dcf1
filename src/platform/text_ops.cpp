/*
 * Helpers that work on the bytes of UTF-8 text and share no state: one folds full-width characters
 * to ASCII, others split a text or take its ends, and one makes a value fit to show in a message.
 * Each returns strings of its own, so the results do not depend on the viewed text staying alive.
 */
#include "platform/text_ops.h"

#include <cstddef>

namespace pemvora::platform {

std::string foldFullWidth(std::string_view text) {
    // Display texts are nearly always plain ASCII, which has nothing to fold.
    bool ascii = true;
    for (const char c : text) {
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    }
    if (ascii) {
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        // A sequence cut short by the end of the text fails the length check and is copied as it
        // stands.
        if (b0 == 0xEF && i + 2 < text.size()) {
            const auto b1 = static_cast<unsigned char>(text[i + 1]);
            const auto b2 = static_cast<unsigned char>(text[i + 2]);
            // U+FF01..U+FF3F is EF BC 81..BF, U+FF40..U+FF5E is EF BD 80..9E.
            if (b1 == 0xBC && b2 >= 0x81 && b2 <= 0xBF) {
                // Full-width A is EF BC A1: 0xA1 - 0x81 + 0x21 = 0x41, which is 'A'.
                out.push_back(static_cast<char>(b2 - 0x81 + 0x21));
                i += 3;
                continue;
            }
            if (b1 == 0xBD && b2 >= 0x80 && b2 <= 0x9E) {
                // Full-width a is EF BD 81: 0x81 - 0x80 + 0x60 = 0x61, which is 'a'.
                out.push_back(static_cast<char>(b2 - 0x80 + 0x60));
                i += 3;
                continue;
            }
        }
        // E3 80 80 is U+3000, the ideographic space, which lies outside the two ranges above.
        if (b0 == 0xE3 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            static_cast<unsigned char>(text[i + 2]) == 0x80) {
            out.push_back(' ');
            i += 3;
            continue;
        }
        out.push_back(text[i]);
        ++i;
    }
    return out;
}

std::vector<std::string> splitText(std::string_view text, char separator) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // "a,,b" split at commas gives "a", an empty field and "b". A separator at the very end adds
    // no empty field, so "a," gives just "a", and an empty text gives no fields.
    while (start < text.size()) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            fields.emplace_back(text.substr(start));
            break;
        }
        fields.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

std::string leftBytes(std::string_view text, int n) {
    // A negative count would turn into a huge one in the cast; a count beyond the text's length is
    // capped by substr.
    if (n <= 0) {
        return {};
    }
    return std::string(text.substr(0, static_cast<std::size_t>(n)));
}

std::string rightBytes(std::string_view text, int n) {
    if (n <= 0) {
        return {};
    }
    const auto count = static_cast<std::size_t>(n);
    // Without this the subtraction below would wrap round for a count longer than the text.
    if (count >= text.size()) {
        return std::string(text);
    }
    return std::string(text.substr(text.size() - count));
}

std::string quotedValue(std::string_view value) {
    const auto continuation = [&value](std::size_t at) {
        return (static_cast<unsigned char>(value[at]) & 0xC0U) == 0x80U;
    };
    std::size_t end = value.size();
    if (end > kShownValueBytes) {
        end = kShownValueBytes;
        // Steps back to the first byte of a character that the limit would split, so that it is
        // left out whole.
        while (end > 0 && continuation(end)) {
            --end;
        }
    }
    std::string shown = "'";
    for (std::size_t at = 0; at < end; ++at) {
        const auto c = static_cast<unsigned char>(value[at]);
        // Control characters become '?', which keeps the result on one line; bytes from 0x80 up
        // pass, so UTF-8 characters survive.
        shown += c < 0x20 || c == 0x7F ? '?' : value[at];
    }
    return shown + (end < value.size() ? "…'" : "'");
}

}  // namespace pemvora::platform
