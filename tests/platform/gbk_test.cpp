#include "platform/gbk.h"

#include <gtest/gtest.h>

#include "platform/testing/hex.h"

namespace pemvora::platform {
namespace {

using testing::hexText;

TEST(Utf8ToGbk, EncodesTheLogsCharacters) {
    EXPECT_EQ(hexText(utf8ToGbk("14时30分5秒")), "31 34 CA B1 33 30 B7 D6 35 C3 EB");
    EXPECT_EQ(utf8ToGbk("12.345,V"), "12.345,V");
    EXPECT_EQ(hexText(utf8ToGbk("电压")), "B5 E7 D1 B9");
    EXPECT_EQ(hexText(utf8ToGbk("Ω")), "A6 B8");
}

TEST(Utf8ToGbk, UnknownCharactersBecomeQuestionMarks) {
    EXPECT_EQ(utf8ToGbk("a😀b"), "a?b");  // not in GBK
    EXPECT_EQ(utf8ToGbk("a\xFF"
                        "b"),
              "a?b");  // not UTF-8
    EXPECT_EQ(utf8ToGbk("a\xE4"
                        "b"),
              "a?b");                         // a sequence broken off keeps what follows
    EXPECT_EQ(utf8ToGbk("x\xE4\xB8"), "x?");  // cut short at the end
    EXPECT_EQ(utf8ToGbk(""), "");
}

// Where code page 936 and glibc's GBK part: the encoding gives glibc's bytes on every system.
TEST(Utf8ToGbk, GivesTheSameBytesOnEverySystem) {
    const struct {
        const char* utf8;
        const char* gbk;
    } cases[] = {
        {"µA", "3F 41"},         // no best fit to μ
        {"\uE000", "3F"},        // the Private Use Area is no user-defined row
        {"€", "80"},             // in both
        {"😀😀", "3F 3F"},         // one "?" a character, not one a UTF-16 unit
        {"\xED\xA0\x80", "3F"},  // a surrogate in UTF-8 is broken UTF-8
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hexText(utf8ToGbk(c.utf8)), c.gbk) << c.utf8;
    }
}

}  // namespace
}  // namespace pemvora::platform
