#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace pemvora::platform {
namespace {

TEST(IntToText, PlainDecimal) {
    EXPECT_EQ(intToText(0), "0");
    EXPECT_EQ(intToText(3599), "3599");
    EXPECT_EQ(intToText(-42), "-42");
    EXPECT_EQ(intToText(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
}

std::string printfG13(double value) {
    std::array<char, 64> buffer{};
    std::snprintf(buffer.data(), buffer.size(), "%.13g", value);
    return buffer.data();
}

TEST(DoubleToText, MatchesPrintfG13) {
    const double fixed[] = {0.0,     1.0,         12.345,  0.1 + 0.2, 1e-5,    1e13,
                            1e12,    123456789.0, 1.5e300, -2.5,      1.0 / 3, 43200.0,
                            99999.6, 1e-320,      12.000,  100000.0,  0.0001,  9.99995};
    for (const double value : fixed) {
        EXPECT_EQ(doubleToText(value), printfG13(value)) << value;
    }
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    for (int i = 0; i < 2000; ++i) {
        const double value = std::ldexp(mantissa(random), exponent(random));
        ASSERT_EQ(doubleToText(value), printfG13(value)) << value;
    }
}

TEST(DoubleToText, WholeNumbersHaveNoPoint) {
    EXPECT_EQ(doubleToText(12.0), "12");
    EXPECT_EQ(doubleToText(43200.0), "43200");
}

struct IntCase {
    const char* text;
    std::int32_t value;
};

TEST(TextToInt, LeadingInteger) {
    const IntCase cases[] = {
        {"", 0},
        {"abc", 0},
        {"42", 42},
        {"  42", 42},
        {"\t-7x", -7},
        {"+15", 15},
        {"-", 0},
        {"01234", 1234},
        {"12.9", 12},
        {"3 4", 3},
        {"１２３", 123},  // full-width digits
        {"－５", -5},     // full-width minus
        {"\xE3\x80\x80"
         "9",
         9},                          // ideographic space
        {"99999999999", 2147483647},  // saturates
        {"-99999999999", -2147483647 - 1},
    };
    for (const IntCase& c : cases) {
        EXPECT_EQ(textToInt(c.text), c.value) << '"' << c.text << '"';
    }
}

struct NumberCase {
    const char* text;
    double value;
};

TEST(TextToNumber, LeadingNumber) {
    const NumberCase cases[] = {
        {"", 0.0},         {"-OVLD-", 0.0},    {"12.345", 12.345}, {" 1.2345V", 1.2345},
        {"+.5", 0.5},      {"5.", 5.0},        {"1e3", 1000.0},    {"1e", 1.0},
        {"2.5E-1x", 0.25}, {"-0.001", -0.001}, {".", 0.0},         {"inf", 0.0},
        {"nan", 0.0},      {"１２．５", 12.5},  // full-width digits and point
        {"1e-999", 0.0},   {"0.0", 0.0},
    };
    for (const NumberCase& c : cases) {
        EXPECT_EQ(textToNumber(c.text), c.value) << '"' << c.text << '"';
    }
    EXPECT_EQ(textToNumber("1e999"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(textToNumber("-1e999"), -std::numeric_limits<double>::infinity());
}

TEST(TextToFloat, RoundsToSinglePrecision) {
    EXPECT_EQ(textToFloat("0.1"), 0.1F);
    EXPECT_EQ(textToFloat("16777217"), 16777216.0F);
    EXPECT_EQ(textToFloat("junk"), 0.0F);
    // Beyond the float range: infinite, not an undefined conversion.
    EXPECT_EQ(textToFloat("1e39"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(textToFloat("-1e300"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(textToFloat("3.4028234e38"), std::numeric_limits<float>::max());
}

struct FixedCase {
    double value;
    int decimals;
    const char* text;
};

TEST(FixedDecimals, RoundsHalfAwayFromZeroAndPads) {
    const FixedCase cases[] = {
        {0.0, 4, "0.0000"},
        {12.5, 2, "12.50"},
        {9.99996, 4, "10.0000"},
        {12345.6, 0, "12346"},
        {12.0, 3, "12.000"},
        {1234.56, 1, "1234.6"},
        {0.00125, 4, "0.0013"},    // 12.5 after scaling: the half rounds up
        {-0.00125, 4, "-0.0013"},  // and away from zero below it
        {2.675, 2, "2.68"},        // 267.49999... is carried over the half by the 1e-12
        {1.0000499, 4, "1.0000"},
        {99999.6, 0, "100000"},
        {0.5, 0, "1"},
        {1.5, 0, "2"},
        {12.3, 3, "12.300"},
        {1234.0, 0, "1234"},
        {0.0012, 4, "0.0012"},
        {999.99, 2, "999.99"},
        {0.00001, 5, "0.00001"},  // below 1e-4, where 13 significant digits take an exponent
        {0.000012345, 9, "0.000012345"},
        {-0.0000005, 6, "-0.000001"},
    };
    for (const FixedCase& c : cases) {
        EXPECT_EQ(fixedDecimals(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
    }
}

TEST(FixedDecimals, FiveDigitQuotientsAreExact) {
    // Every reading the meter can send prints as its digits with the point set d places in.
    for (int v = 0; v <= 99999; v += 7) {
        const std::string digits = std::to_string(v + 100000).substr(1);
        for (int d = 2; d <= 4; ++d) {
            std::string expected = digits.substr(0, 5 - d) + "." + digits.substr(5 - d);
            expected.erase(0, std::min(expected.find_first_not_of('0'), expected.find('.') - 1));
            ASSERT_EQ(fixedDecimals(v / std::pow(10.0, d), d), expected) << v << " d=" << d;
        }
    }
}

// The text is "%.13g" of the value rounded half away from zero, padded with zeros to the
// decimals, except below 1e-4, where "%.13g" would take an exponent and the text stays in
// fixed notation: written with printf, for values of every size and sign, so that a shortcut
// for the common sizes cannot drift from it.
TEST(FixedDecimals, MatchesPrintfG13OfTheRoundedValue) {
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    std::uniform_int_distribution<int> exponent(-8, 14);
    for (int i = 0; i < 20000; ++i) {
        const double x = mantissa(random) * std::pow(10.0, exponent(random));
        for (int d = 0; d <= 5; ++d) {
            const double scale = std::pow(10.0, d);
            double whole = 0.0;
            if (std::modf(std::fabs(x) * scale + 1e-12, &whole) >= 0.5) {
                whole += 1.0;
            }
            const double rounded = std::copysign(whole / scale, x);
            std::array<char, 64> buffer{};
            const bool tiny = rounded != 0.0 && std::fabs(rounded) < 1e-4;
            if (tiny) {
                std::snprintf(buffer.data(), buffer.size(), "%.*f", d, rounded);
            } else {
                std::snprintf(buffer.data(), buffer.size(), "%.13g", rounded);
            }
            std::string expected = buffer.data();
            if (d > 0 && !tiny) {
                const std::size_t point = expected.find('.');
                const std::size_t have =
                    point == std::string::npos ? 0 : expected.size() - point - 1;
                if (point == std::string::npos) {
                    expected += '.';
                }
                if (have < static_cast<std::size_t>(d)) {
                    expected.append(static_cast<std::size_t>(d) - have, '0');
                }
            }
            ASSERT_EQ(fixedDecimals(x, d), expected) << x << " with " << d;
        }
    }
}

// The decoder writes a frame's five digits as they are, with the point put in, where it once
// wrote fixedDecimals of their quotient, and hands the readout the quotient instead of parsing
// the text back: both shortcuts must give what the long way gave, for every five digits.
TEST(PointedDigits, IsFixedDecimalsOfTheQuotientAndParsesBackToIt) {
    for (int v = 0; v <= 99999; ++v) {
        const std::string digits = std::to_string(v + 100000).substr(1);
        for (int d = 2; d <= 4; ++d) {
            const double quotient = v / std::pow(10.0, d);
            const std::string text = pointedDigits(digits, d);
            ASSERT_EQ(text, fixedDecimals(quotient, d)) << digits << " d=" << d;
            ASSERT_EQ(textToNumber(text), quotient) << digits << " d=" << d;
        }
    }
}

TEST(PointedDigits, ShortAndLongDigits) {
    const struct {
        std::string_view digits;
        int decimals;
        std::string_view text;
    } cases[] = {
        {"", 0, "0"},
        {"", 2, "0.00"},
        {"7", 0, "7"},
        {"7", 3, "0.007"},
        {"000", 0, "0"},
        {"0012", 1, "1.2"},
        {"123456", 2, "1234.56"},
        {"00000", 4, "0.0000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pointedDigits(c.digits, c.decimals), c.text) << c.digits << " " << c.decimals;
    }
}

}  // namespace
}  // namespace pemvora::platform
