#pragma once

#include <string>
#include <string_view>
#include <vector>

// Byte-level text helpers. Texts are UTF-8; counts are in bytes.
namespace pemvora::platform {

// Full-width digits, signs, point, letters and punctuation (U+FF01..U+FF5E) and the ideographic
// space (U+3000) become their ASCII counterparts; everything else is kept as it is.
std::string foldFullWidth(std::string_view text);

// The fields between separators, empty ones included. The empty text gives no fields; a trailing
// separator gives no empty last field. A separator is an ASCII character, so it never matches
// inside a multi-byte character.
std::vector<std::string> splitText(std::string_view text, char separator);

// The first or last n bytes; the whole text when it is shorter, the empty text for n <= 0.
std::string leftBytes(std::string_view text, int n);
std::string rightBytes(std::string_view text, int n);

// `value` in single quotes, as a message repeats what the user gave: a value longer than
// kShownValueBytes is cut at a character's start and ends in "…", and control characters (a
// line break, say) are shown as '?', so that the message stays one short line.
inline constexpr std::size_t kShownValueBytes = 40;
std::string quotedValue(std::string_view value);

}  // namespace pemvora::platform
