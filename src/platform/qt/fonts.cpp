#include "platform/qt/fonts.h"

#include "platform/qt/qt_conversions.h"

namespace pemvora::platform::qt {

QStringList fontFamilies(std::string_view face) {
    // Both the Latin and the Chinese name of a Windows face: fontconfig knows each by one of them.
    if (face == "微软雅黑" || face == "Microsoft YaHei") {
        return {"Microsoft YaHei",    "微软雅黑",          "Noto Sans CJK SC",
                "Source Han Sans SC", "WenQuanYi Zen Hei", "Droid Sans Fallback"};
    }
    if (face == "Arial Black") {
        // A heavy Latin face for the digits; the CJK sans only for characters it lacks.
        return {"Arial Black", "Lato Black", "Lato", "DejaVu Sans", "Noto Sans CJK SC"};
    }
    if (face == "新宋体" || face == "NSimSun") {
        return {"NSimSun",           "新宋体",         "SimSun",          "宋体",
                "Noto Serif CJK SC", "AR PL UMing CN", "Noto Sans CJK SC"};
    }
    if (face.empty()) {
        // SimSun's Latin letters are half-width, as are those of the mono CJK face: with the
        // proportional CJK sans "QUMA+当前日期.csv" would not fit its label.
        return {"SimSun",
                "宋体",
                "Noto Sans Mono CJK SC",
                "Tahoma",
                "Noto Sans CJK SC",
                "WenQuanYi Zen Hei",
                "DejaVu Sans"};
    }
    return {toQString(face), "Noto Sans CJK SC", "DejaVu Sans"};
}

QFont makeFont(std::string_view face, int pixelHeight, int weight) {
    QFont font;
    font.setFamilies(fontFamilies(face));
    font.setPixelSize(pixelHeight > 0 ? pixelHeight : kDefaultGuiPixelHeight);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

}  // namespace pemvora::platform::qt
