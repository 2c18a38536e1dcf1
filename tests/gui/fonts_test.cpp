#include "platform/qt/fonts.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QRawFont>

#include "gui_app.h"

namespace pemvora::platform::qt {
namespace {

// What this machine draws for each stored face: the face itself or one of the same kind, at the
// stored height and weight. The README's install commands bring Noto Sans CJK and Lato.
TEST(Fonts, EachStoredFaceResolvesToAFaceOfItsKind) {
    testing::guiApp();
    struct Case {
        const char* face;
        int pixels;
        int weight;
        QString sample;   // characters the controls with this face show
        int leastWeight;  // of the face actually used
    };
    const Case cases[] = {
        {"微软雅黑", 32, 700, "电压功率记录时间：Ω", 600},
        {"Arial Black", 48, 900, "0123456789.-OVLD", 800},
        {"新宋体", 14, 700, "开始记时", 600},
        {"", 12, 400, "保存记录数据为:QUMA+当前日期.csv关闭串口1", 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        const QFont font = makeFont(c.face, c.pixels, c.weight);
        EXPECT_EQ(font.pixelSize(), c.pixels);
        EXPECT_FALSE(font.italic());
        const QFontInfo info(font);
        EXPECT_GE(info.weight(), c.leastWeight) << info.family().toStdString();
        // The face Qt picked from the list has every character, so nothing falls to a box.
        const QRawFont raw = QRawFont::fromFont(font);
        ASSERT_TRUE(raw.isValid());
        for (const QChar ch : c.sample) {
            EXPECT_TRUE(raw.supportsCharacter(ch)) << raw.familyName().toStdString() << " lacks U+"
                                                   << std::hex << static_cast<int>(ch.unicode());
        }
    }
}

TEST(Fonts, NamedFaceComesFirstThenItsKind) {
    const QStringList yahei = fontFamilies("微软雅黑");
    EXPECT_EQ(yahei.front(), "Microsoft YaHei");
    EXPECT_TRUE(yahei.contains("Noto Sans CJK SC"));
    EXPECT_EQ(fontFamilies("Arial Black").front(), "Arial Black");
    EXPECT_TRUE(fontFamilies("新宋体").contains("Noto Serif CJK SC"));
}

}  // namespace
}  // namespace pemvora::platform::qt
