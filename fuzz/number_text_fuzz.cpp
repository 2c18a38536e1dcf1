// Reads arbitrary text as the display boxes' numbers, and checks the readings against the C
// library's own conversions and against the texts they print back to.
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/number_text.h"
#include "platform/text_ops.h"

namespace {

using pemvora::platform::doubleToText;
using pemvora::platform::fixedDecimals;
using pemvora::platform::intToText;
using pemvora::platform::textToFloat;
using pemvora::platform::textToInt;
using pemvora::platform::textToNumber;

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Where strtod would read a decimal number: after space and one sign, a digit or a point and a
// digit, and no "0x" (strtod reads hexadecimal, the boxes do not). Otherwise the empty view.
std::string_view decimalNumberAt(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i])) {
        ++i;
    }
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        ++i;
    }
    const std::string_view rest = s.substr(i);
    const bool digitFirst =
        !rest.empty() &&
        (isDigit(rest[0]) || (rest.size() > 1 && rest[0] == '.' && isDigit(rest[1])));
    const bool hex = rest.size() > 1 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X');
    return digitFirst && !hex ? rest : std::string_view{};
}

// textToInt agrees with strtol in base 10, clamped to 32 bits.
void checkInteger(const std::string& folded, std::int32_t value) {
    errno = 0;
    const long long wide = std::strtoll(folded.c_str(), nullptr, 10);
    const long long clamped = wide > INT32_MAX ? INT32_MAX : (wide < INT32_MIN ? INT32_MIN : wide);
    check(value == clamped);
    check(textToInt(intToText(value)) == value);
}

// textToNumber agrees with strtod where strtod reads a decimal number, and gives 0 elsewhere.
// Below the normal range either may flush to 0.
void checkNumber(const std::string& folded, double value) {
    check(!std::isnan(value));
    if (decimalNumberAt(folded).empty()) {
        check(value == 0.0);
        return;
    }
    const double expected = std::strtod(folded.c_str(), nullptr);
    check(value == expected || (std::fabs(value) < DBL_MIN && std::fabs(expected) < DBL_MIN));
}

// The 13-digit text of a normal number reads back to a number that prints the same, and lies
// within half a unit of its 13th digit.
void checkPrintedNumber(double value) {
    if (!std::isfinite(value) || (value != 0.0 && std::fabs(value) < DBL_MIN)) {
        return;
    }
    const std::string text = doubleToText(value);
    const double back = textToNumber(text);
    check(doubleToText(back) == text);
    check(std::fabs(back - value) <= std::fabs(value) * 5e-13);
}

// fixedDecimals writes an optional "-", digits and exactly `decimals` decimals, within half a unit
// of the last decimal of the value, wherever 13 significant digits hold the result.
void checkFixed(double value, int decimals) {
    const double unit = std::pow(10.0, -decimals);
    if (!std::isfinite(value) || std::fabs(value) / unit >= 1e12) {
        return;
    }
    const std::string text = fixedDecimals(value, decimals);
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') {
        ++i;
    }
    const std::size_t wholeStart = i;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
    }
    check(i > wholeStart);
    if (decimals > 0) {
        check(i < text.size() && text[i] == '.');
        ++i;
        check(text.size() - i == static_cast<std::size_t>(decimals));
        for (; i < text.size(); ++i) {
            check(isDigit(text[i]));
        }
    }
    check(i == text.size());
    // Half a unit, plus the rounding of |x| * 10^decimals in double precision.
    check(std::fabs(textToNumber(text) - value) <= unit * (0.5 + 1e-9) + std::fabs(value) * 1e-15);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string folded = pemvora::platform::foldFullWidth(text);

    const std::int32_t integer = textToInt(text);
    checkInteger(folded, integer);

    const double number = textToNumber(text);
    checkNumber(folded, number);
    checkPrintedNumber(number);
    check(!std::isnan(textToFloat(text)));
    for (int decimals = 0; decimals <= 9; ++decimals) {
        checkFixed(number, decimals);
    }
    return 0;
}
