#include "platform/qt/fonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>

#include "platform/qt/qt_conversions.h"

namespace pemvora::platform::qt {

QStringList fontFamilies(std::string_view face) {
    // Both the Latin and the Chinese name of a Windows face: fontconfig knows each by one of them.
    // Each Noto CJK face comes after the window's own cut of it (windowFaceFamilies), which
    // draws the window's texts from a few hundred glyphs and leaves the rest to the original.
    if (face == "微软雅黑" || face == "Microsoft YaHei") {
        return {"Microsoft YaHei",    "微软雅黑",          kWindowSans,          "Noto Sans CJK SC",
                "Source Han Sans SC", "WenQuanYi Zen Hei", "Droid Sans Fallback"};
    }
    if (face == "Arial Black") {
        // A heavy Latin face for the digits; the CJK sans only for characters it lacks.
        return {"Arial Black", "Lato Black", "Lato",
                "DejaVu Sans", kWindowSans,  "Noto Sans CJK SC"};
    }
    if (face == "新宋体" || face == "NSimSun") {
        return {"NSimSun",        "新宋体",     "SimSun",
                "宋体",           kWindowSerif, "Noto Serif CJK SC",
                "AR PL UMing CN", kWindowSans,  "Noto Sans CJK SC"};
    }
    if (face.empty()) {
        // SimSun's Latin letters are half-width, as are those of the mono CJK face: with the
        // proportional CJK sans "QUMA+当前日期.csv" would not fit its label.
        return {"SimSun",     "宋体",      kWindowSansMono,    "Noto Sans Mono CJK SC",
                "Tahoma",     kWindowSans, "Noto Sans CJK SC", "WenQuanYi Zen Hei",
                "DejaVu Sans"};
    }
    return {toQString(face), kWindowSans, "Noto Sans CJK SC", "DejaVu Sans"};
}

namespace {

// The list without the families at its head that the machine lacks. Qt looks for a missing
// family's fallbacks (fontconfig sorts every font on the machine for it) before it tries the next
// family of the list, which it then draws with all the same: the start pays for each face the
// window names but the machine lacks, such as the Windows faces on Linux.
QStringList fromTheFirstInstalled(QStringList families) {
    const QStringList installed = QFontDatabase::families();
    while (families.size() > 1 && !installed.contains(families.front(), Qt::CaseInsensitive)) {
        families.removeFirst();
    }
    return families;
}

}  // namespace

QFont makeFont(std::string_view face, int pixelHeight, int weight) {
    QFont font;
    font.setFamilies(fromTheFirstInstalled(fontFamilies(face)));
    font.setPixelSize(pixelHeight > 0 ? pixelHeight : kDefaultGuiPixelHeight);
    font.setWeight(static_cast<QFont::Weight>(weight));
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QString windowFacesFolder() {
    const QDir program(QCoreApplication::applicationDirPath());
    // The build tree puts them beside the programs; an installed copy under its prefix.
    for (const QString& folder :
         {QStringLiteral("fonts"), QStringLiteral("../share/pemvora/fonts")}) {
        if (program.exists(folder)) {
            return QDir::cleanPath(program.filePath(folder));
        }
    }
    return {};
}

int loadWindowFaces(const QString& folder) {
    int loaded = 0;
    if (folder.isEmpty()) {
        return loaded;
    }
    const QDir faces(folder);
    // Picked by their suffix here: a name filter would be made a regular expression, and start
    // PCRE2's compiler for it.
    for (const QString& file : faces.entryList(QDir::Files, QDir::Name)) {
        if (file.endsWith(QStringLiteral(".otf"), Qt::CaseInsensitive) &&
            QFontDatabase::addApplicationFont(faces.filePath(file)) >= 0) {
            ++loaded;
        }
    }
    return loaded;
}

}  // namespace pemvora::platform::qt
