#include "platform/text_ops.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pemvora::platform {
namespace {

using Fields = std::vector<std::string>;

TEST(SplitText, FieldsBetweenSeparators) {
    EXPECT_EQ(splitText("", '.'), Fields{});
    EXPECT_EQ(splitText("161.7.0.16.1234501234", '.'),
              (Fields{"161", "7", "0", "16", "1234501234"}));
    EXPECT_EQ(splitText(".a", '.'), (Fields{"", "a"}));
    EXPECT_EQ(splitText("a.", '.'), (Fields{"a"}));
    EXPECT_EQ(splitText("a..b", '.'), (Fields{"a", "", "b"}));
    EXPECT_EQ(splitText(".", '.'), (Fields{""}));
    EXPECT_EQ(splitText("no separator", '.'), (Fields{"no separator"}));
}

TEST(SplitText, NeverMatchesInsideAMultiByteCharacter) {
    // Every byte of a UTF-8 multi-byte character is 0x80 or above, so "," cannot match inside.
    EXPECT_EQ(splitText("电压,电流", ','), (Fields{"电压", "电流"}));
}

TEST(LeftRightBytes, CountInBytes) {
    EXPECT_EQ(leftBytes("1234501234", 5), "12345");
    EXPECT_EQ(rightBytes("1234501234", 5), "01234");
    EXPECT_EQ(leftBytes("12", 5), "12");
    EXPECT_EQ(rightBytes("12", 5), "12");
    EXPECT_EQ(leftBytes("12", 0), "");
    EXPECT_EQ(rightBytes("12", -3), "");
    EXPECT_EQ(leftBytes("电压", 3), "电");
}

TEST(FoldFullWidth, MapsFullWidthFormsToAscii) {
    EXPECT_EQ(foldFullWidth("１２．３４５"), "12.345");
    EXPECT_EQ(foldFullWidth("＋－ＡＺａｚ"), "+-AZaz");
    EXPECT_EQ(foldFullWidth("\xE3\x80\x80x"), " x");
    EXPECT_EQ(foldFullWidth("电压 12"), "电压 12");
    // A sequence cut short at the end is kept as it is.
    EXPECT_EQ(foldFullWidth("\xEF\xBC"), "\xEF\xBC");
}

// A value as messages repeat it: whole when short, cut at a character's start when longer than
// a line, with line breaks and other control characters shown as '?'.
TEST(QuotedValue, StaysOneShortLine) {
    const std::string forty(40, 'a');
    struct Case {
        std::string value;
        std::string shown;
    };
    const Case cases[] = {
        {"", "''"},
        {"mqtt://broker.lan", "'mqtt://broker.lan'"},
        {forty, "'" + forty + "'"},
        {forty + "b", "'" + forty + "…'"},
        {std::string(10000, 'x'), "'" + std::string(40, 'x') + "…'"},
        // 39 ASCII bytes and a three-byte character across the limit: the character goes whole.
        {std::string(39, 'a') + "电压", "'" + std::string(39, 'a') + "…'"},
        {"a\nb\rc\td\x7f", "'a?b?c?d?'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quotedValue(c.value), c.shown) << c.value.size();
    }
}

}  // namespace
}  // namespace pemvora::platform
