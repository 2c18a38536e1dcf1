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

}  // namespace
}  // namespace pemvora::platform
