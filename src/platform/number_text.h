#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Conversions between numbers and the texts that the display boxes hold. None of them depends on
// the process locale, so a decimal point is always ".", whatever the desktop's language.
namespace pemvora::platform {

// Plain decimal: "-" before a negative value, no leading zeros, no separators.
std::string intToText(std::int64_t value);

// At most 13 significant digits in the shortest form, as printf's "%.13g" gives; a whole number
// prints without a decimal point.
std::string doubleToText(double value);

// The leading decimal integer after white space and an optional sign; 0 when there is none.
// Full-width forms count as their ASCII counterparts. Saturates at the 32-bit range.
std::int32_t textToInt(std::string_view text);

// The leading decimal number (sign, fraction and exponent optional); 0 when there is none.
// Full-width forms count as their ASCII counterparts. "inf" and "nan" are not numbers here.
double textToNumber(std::string_view text);

// textToNumber rounded to single precision.
float textToFloat(std::string_view text);

// x with exactly `decimals` digits after the point (0 to 9), rounded half away from zero:
// |x| * 10^decimals + 1e-12 is split into whole and fraction and rounded up at a fraction of 0.5,
// then printed in fixed notation (from 1e13 on, as doubleToText padded with zeros). 12.5 with 2
// gives "12.50", 9.99996 with 4 "10.0000", 12345.6 with 0 "12346", 0.00001 with 5 "0.00001".
std::string fixedDecimals(double x, int decimals);

// The decimal digits `digits` (0 to 9 of them, no sign) read as a whole number and written with
// `decimals` (0 to 9) of them after the point: leading zeros dropped but one before the point.
// The same text as fixedDecimals(whole / 10^decimals, decimals), made without arithmetic:
// "01234" with 3 gives "1.234", "00000" with 4 "0.0000", "99999" with 2 "999.99".
std::string pointedDigits(std::string_view digits, int decimals);

}  // namespace pemvora::platform
