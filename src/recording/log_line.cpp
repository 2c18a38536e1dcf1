/*
 * Takes one line of the GBK daily log apart into a time, six numbers and their texts, or tells why
 * it cannot. readLogLine tests length, header, field count, time, units and values in that order,
 * and the first failure decides the fault, so later steps can rely on earlier ones. The texts are
 * views into the caller's bytes, not copies. describeFault counts the fields again for some
 * messages, so it needs the bytes that gave the fault.
 */
#include "recording/log_line.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "history/housekeeping.h"
#include "platform/gbk.h"
#include "platform/number_text.h"

namespace pemvora::recording {
namespace {

// The time, then a value and a unit for each quantity: 1 + 2 * 6 = 13. The messages of
// describeFault spell this number out and must change with it.
constexpr std::size_t kFields = 1 + 2 * kQuantities;

// The GBK bytes of 时, 分 and 秒.
constexpr std::string_view kGbkHour = "\xCA\xB1";
constexpr std::string_view kGbkMinute = "\xB7\xD6";
constexpr std::string_view kGbkSecond = "\xC3\xEB";

// Converted on first use and kept, since every line that is not overlong is compared with it.
const std::string& gbkHeader() {
    static const std::string header = platform::utf8ToGbk(history::kLogHeader);
    return header;
}

// Counting bytes works in GBK because the second byte of a character is 0x40 or above, never a
// comma (0x2C). An empty line counts as one field.
std::size_t fieldCount(std::string_view bytes) {
    std::size_t count = 1;
    for (const char c : bytes) {
        count += c == ',' ? 1 : 0;
    }
    return count;
}

// One or two ASCII digits at the front of `text`, up to `max`, then `unit`; moves past them.
bool readTimePart(std::string_view& text, std::string_view unit, int max, int& value) {
    std::size_t digits = 0;
    value = 0;
    // A third digit is taken only to be refused below; stopping there keeps a long run of digits
    // from overflowing `value`.
    while (digits < text.size() && digits < 3 && text[digits] >= '0' && text[digits] <= '9') {
        value = value * 10 + (text[digits] - '0');
        ++digits;
    }
    if (digits == 0 || digits > 2 || value > max || !text.substr(digits).starts_with(unit)) {
        return false;
    }
    text.remove_prefix(digits + unit.size());
    return true;
}

bool readTime(std::string_view field, int& secondOfDay) {
    int hour = 0;
    int minute = 0;
    int second = 0;
    // Each call moves `field` on to the next part, so the order matters, and nothing may remain
    // after the seconds. 14, 30 and 5 give 50400 + 1800 + 5 = 52205.
    if (!readTimePart(field, kGbkHour, 23, hour) || !readTimePart(field, kGbkMinute, 59, minute) ||
        !readTimePart(field, kGbkSecond, 59, second) || !field.empty()) {
        return false;
    }
    secondOfDay = hour * 3600 + minute * 60 + second;
    return true;
}

// A decimal number as the readout and the totals write them ("12.345", "0", "1e-05"), or the
// overload text.
bool readValue(std::string_view field, double& value) {
    if (field == platform::kOverloadText) {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (field.empty() ||
        !(field[0] == '-' || field[0] == '.' || (field[0] >= '0' && field[0] <= '9'))) {
        return false;  // from_chars would take "inf" and "nan"
    }
    const char* end = field.data() + field.size();
    const auto result = std::from_chars(field.data(), end, value);
    // The number must use up the whole field, so "12V" fails. The finite test refuses "-inf" and
    // "-nan", which get past the check of the first character.
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// True when the bytes are valid UTF-8 and hold at least one character outside ASCII.
bool looksLikeUtf8(std::string_view bytes) {
    bool wide = false;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 1;
        if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0x80) {
            // Bytes 0x80 to 0xC1 and those above 0xF4 cannot begin a UTF-8 character. In GBK, 时
            // (0xCA 0xB1) passes as a two-byte character, but 分 begins with 0xB7 and ends the test
            // here.
            return false;
        }
        if (i + length > bytes.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0U) != 0x80U) {
                return false;
            }
        }
        wide = wide || length > 1;
        i += length;
    }
    // Plain ASCII gives false, so a damaged line without wide characters keeps its more exact
    // fault.
    return wide;
}

}  // namespace

// `line` is complete only when None is returned; after a fault it may be partly filled.
LineFault readLogLine(std::string_view bytes, bool unterminated, LogLine& line) {
    if (bytes.ends_with('\r')) {
        bytes.remove_suffix(1);
    }
    if (bytes.size() > kLongestLine) {
        return LineFault::Overlong;
    }
    if (bytes == gbkHeader()) {
        return LineFault::Header;
    }
    const std::size_t fields = fieldCount(bytes);
    if (fields != kFields) {
        if (looksLikeUtf8(bytes)) {
            return LineFault::Utf8;
        }
        return fields < kFields ? LineFault::CutShort : LineFault::FieldCount;
    }
    std::array<std::string_view, kFields> field;
    std::size_t start = 0;
    for (std::size_t i = 0; i < kFields; ++i) {
        // The field count tested above guarantees that each search finds its comma; the last field
        // runs to the end.
        const std::size_t comma = i + 1 < kFields ? bytes.find(',', start) : bytes.size();
        field[i] = bytes.substr(start, comma - start);
        start = comma + 1;
    }
    // A converted line can still have 13 fields, but its time fails because the unit characters
    // have other bytes.
    if (!readTime(field[0], line.secondOfDay)) {
        return looksLikeUtf8(bytes) ? LineFault::Utf8 : LineFault::Time;
    }
    for (std::size_t q = 0; q < kQuantities; ++q) {
        if (field[2 + 2 * q] != kLogUnits[q]) {
            // With 13 fields present, the end of the file can only have cut the last unit: "A" for
            // "Ah" is CutShort there, but Unit on a line that has its LF.
            return unterminated && q + 1 == kQuantities ? LineFault::CutShort : LineFault::Unit;
        }
    }
    for (std::size_t q = 0; q < kQuantities; ++q) {
        line.texts[q] = field[1 + 2 * q];
        if (!readValue(line.texts[q], line.values[q])) {
            return LineFault::Value;
        }
    }
    return LineFault::None;
}

std::string describeFault(LineFault fault, std::string_view bytes) {
    switch (fault) {
        case LineFault::None:
            return "a data line";
        case LineFault::Header:
            return "the header line";
        case LineFault::CutShort: {
            const std::size_t fields = fieldCount(bytes);
            return fields < kFields
                       ? "cut short (" + platform::intToText(static_cast<std::int64_t>(fields)) +
                             " of 13 fields)"
                       : "cut short at the end of the file";
        }
        case LineFault::FieldCount:
            return platform::intToText(static_cast<std::int64_t>(fieldCount(bytes))) +
                   " fields, not 13";
        case LineFault::Time:
            return "no time of day such as 14时30分5秒 in GBK";
        case LineFault::Unit:
            return "a unit field is not V, A, W, R, Wh, Ah in its place";
        case LineFault::Value:
            return "a value is neither a number nor -OVLD-";
        case LineFault::Utf8:
            return "UTF-8 text, but the daily log is GBK (convert it back with iconv -f UTF-8 -t "
                   "GBK)";
        case LineFault::Overlong:
            return "longer than " + platform::intToText(static_cast<std::int64_t>(kLongestLine)) +
                   " bytes";
    }
    return {};
}

}  // namespace pemvora::recording
