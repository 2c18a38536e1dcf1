#include "platform/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <system_error>

#include "platform/text_ops.h"

namespace pemvora::platform {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Where the digits of a number text begin: after leading white space and an optional sign.
struct NumberStart {
    std::size_t index;
    bool negative;
};

NumberStart skipSpaceAndSign(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i])) {
        ++i;
    }
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    return NumberStart{i, negative};
}

}  // namespace

std::string intToText(std::int64_t value) {
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string doubleToText(double value) {
    // "%.13g" of any double, "-1.234567890123e-308" at the longest, fits in 32 bytes.
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::general, 13);
    return std::string(buffer.data(), result.ptr);
}

std::int32_t textToInt(std::string_view text) {
    const std::string folded = foldFullWidth(text);
    const std::string_view s = folded;
    auto [i, negative] = skipSpaceAndSign(s);
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    std::int64_t magnitude = 0;
    for (; i < s.size() && isDigit(s[i]); ++i) {
        magnitude = magnitude * 10 + (s[i] - '0');
        if (magnitude > kMax + 1) {
            magnitude = kMax + 1;  // enough to saturate either way; keep it from overflowing
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > kMax) {
        return static_cast<std::int32_t>(kMax);
    }
    if (value < kMin) {
        return static_cast<std::int32_t>(kMin);
    }
    return static_cast<std::int32_t>(value);
}

double textToNumber(std::string_view text) {
    const std::string folded = foldFullWidth(text);
    const std::string_view s = folded;
    auto [i, negative] = skipSpaceAndSign(s);
    // A number starts with a digit, or with a point followed by a digit; this also keeps
    // from_chars from reading "inf" or "nan".
    const bool startsNumber =
        i < s.size() && (isDigit(s[i]) || (s[i] == '.' && i + 1 < s.size() && isDigit(s[i + 1])));
    if (!startsNumber) {
        return 0.0;
    }
    double value = 0.0;
    const char* first = s.data() + i;
    const auto result = std::from_chars(first, s.data() + s.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: decide which from the exponent, as strtod does.
        const std::string_view digits(first, static_cast<std::size_t>(result.ptr - first));
        const std::size_t e = digits.find_first_of("eE");
        const std::string_view mantissa = digits.substr(0, e);
        const bool negativeExponent =
            e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
        const bool wholePartZero =
            mantissa.substr(0, mantissa.find('.')).find_first_not_of('0') == std::string_view::npos;
        value = (negativeExponent || (e == std::string_view::npos && wholePartZero))
                    ? 0.0
                    : std::numeric_limits<double>::infinity();
    } else if (result.ec != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

float textToFloat(std::string_view text) {
    const double value = textToNumber(text);
    // Past the float range the conversion is undefined; such a text is an infinite reading.
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    if (value > std::numeric_limits<float>::max()) {
        return kInfinity;
    }
    if (value < -std::numeric_limits<float>::max()) {
        return -kInfinity;
    }
    return static_cast<float>(value);
}

namespace {

// "[-]" whole / 10^decimals with exactly `decimals` decimals; whole >= 1. Made in place: the
// readout writes two of these a frame.
std::string wholeWithDecimals(std::int64_t whole, int decimals, bool negative) {
    std::array<char, 24> digits{};
    const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), whole).ptr;
    const auto count = static_cast<std::size_t>(end - digits.data());
    const auto places = static_cast<std::size_t>(decimals);
    // Zeros in front until there is one before the point.
    const std::size_t zeros = count < places + 1 ? places + 1 - count : 0;
    const std::size_t length = zeros + count;
    std::array<char, 40> text{};
    std::size_t n = 0;
    if (negative) {
        text[n++] = '-';
    }
    for (std::size_t i = 0; i < length; ++i) {
        if (places > 0 && length - i == places) {
            text[n++] = '.';
        }
        text[n++] = i < zeros ? '0' : digits[i - zeros];
    }
    return std::string(text.data(), n);
}

}  // namespace

std::string fixedDecimals(double x, int decimals) {
    if (decimals < 0) {
        decimals = 0;
    }
    if (decimals > 9) {
        decimals = 9;
    }
    constexpr std::array<double, 10> kScales{1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    const double scale = kScales[static_cast<std::size_t>(decimals)];
    double rounded = x;
    if (x != 0.0 && !std::isnan(x)) {
        const double scaled = std::fabs(x) * scale + 1e-12;
        double whole = 0.0;
        double fraction = 0.0;
        if (scaled < 1e18) {
            // Cut to a whole number: the same whole and fraction as modf gives (the difference
            // of a number and its whole part is exact), without the library call the readout
            // would make twice a frame.
            whole = static_cast<double>(static_cast<std::int64_t>(scaled));
            fraction = scaled - whole;
        } else {
            fraction = std::modf(scaled, &whole);
        }
        if (fraction >= 0.5) {
            whole += 1.0;
        }
        // Up to 4 decimals, a whole of 1 to 13 digits gives a quotient that "%.13g" writes
        // exactly, in fixed notation: its digits, with the point put back, are the text.
        if (decimals <= 4 && whole >= 1.0 && whole < 1e13) {
            return wholeWithDecimals(static_cast<std::int64_t>(whole), decimals, x < 0);
        }
        rounded = std::copysign(whole / scale, x);
    }
    if (std::fabs(rounded) * scale < 1e13) {
        // At most 13 digits in all, so "%.13g" would keep every one of them; written in fixed
        // notation, since the shortest form would take an exponent below 1e-4.
        std::array<char, 32> buffer{};
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), rounded,
                                          std::chars_format::fixed, decimals);
        return std::string(buffer.data(), result.ptr);
    }
    std::string text = doubleToText(rounded);
    if (decimals == 0) {
        return text;
    }
    const std::size_t point = text.find('.');
    if (point == std::string::npos) {
        text.push_back('.');
        text.append(static_cast<std::size_t>(decimals), '0');
    } else {
        const std::size_t have = text.size() - point - 1;
        if (have < static_cast<std::size_t>(decimals)) {
            text.append(static_cast<std::size_t>(decimals) - have, '0');
        }
    }
    return text;
}

std::string pointedDigits(std::string_view digits, int decimals) {
    const auto places = static_cast<std::size_t>(std::clamp(decimals, 0, 9));
    // Zeros in front until there is one before the point, then no more than that one.
    std::size_t first = 0;
    while (first + places + 1 < digits.size() && digits[first] == '0') {
        ++first;
    }
    const std::string_view shown = digits.substr(first);
    const std::size_t zeros = shown.size() < places + 1 ? places + 1 - shown.size() : 0;
    const std::size_t length = zeros + shown.size();
    std::string text(length + (places > 0 ? 1 : 0), '0');
    std::size_t n = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (places > 0 && length - i == places) {
            text[n++] = '.';
        }
        text[n++] = i < zeros ? '0' : shown[i - zeros];
    }
    return text;
}

}  // namespace pemvora::platform
