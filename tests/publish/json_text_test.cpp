/*
 * Checks the helpers that write JSON by hand: which texts count as a JSON number, and how strings
 * are quoted. A text that counts goes out unchanged, and others become null.
 */
#include "publish/json_text.h"

#include <gtest/gtest.h>

namespace pemvora::publish {
namespace {

TEST(JsonText, NumbersAsJsonWritesThem) {
    struct Case {
        const char* text;
        bool number;
    };
    const Case cases[] = {
        {"12.345", true}, {"0", true},      {"-0.5", true},    {"0.0100", true}, {"12345", true},
        {"1e3", true},    {"2.5E-7", true}, {"-OVLD-", false}, {"", false},      {"-", false},
        {"012", false},   {"1.", false},    {".5", false},     {"+1", false},    {" 1", false},
        {"1 ", false},    {"1e", false},    {"nan", false},    {"１２", false},  {"1,5", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isJsonNumber(c.text), c.number) << "'" << c.text << "'";
        // Trailing zeros survive, as in 0.0100, because the text itself is passed on.
        EXPECT_EQ(jsonNumberOrNull(c.text), c.number ? std::string(c.text) : "null") << c.text;
    }
}

TEST(JsonText, StringsEscapeQuotesBackslashesAndControls) {
    EXPECT_EQ(jsonString("plain"), "\"plain\"");
    EXPECT_EQ(jsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    // Controls take the long form, even a newline, for which JSON also has a short one.
    EXPECT_EQ(jsonString(std::string("\n\t\x01", 3)), "\"\\u000a\\u0009\\u0001\"");
    EXPECT_EQ(jsonString("电阻 Ω"), "\"电阻 Ω\"");
}

}  // namespace
}  // namespace pemvora::publish
