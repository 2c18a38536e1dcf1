// The window's own faces: the Noto CJK faces it falls back to, cut down at build time to the
// characters of its own texts. They must hold every character of every text the window draws,
// draw the window exactly as the faces they were cut from, and leave every other character to
// the system's faces.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/offline_monitor.h"
#include "app/qt/main_window.h"
#include "app/window_layout.h"
#include "gui_app.h"
#include "meter/readout.h"
#include "platform/number_text.h"
#include "platform/qt/fonts.h"
#include "platform/serial_device.h"
#include "platform/testing/fake_serial_device.h"

namespace pemvora::app::qt {
namespace {

struct Face {
    const char* file;
    const char* family;
};
const Face kFaces[] = {
    {"PemvoraSansCJKSC-Regular.otf", platform::qt::kWindowSans},
    {"PemvoraSansCJKSC-Bold.otf", platform::qt::kWindowSans},
    {"PemvoraSansMonoCJKSC-Regular.otf", platform::qt::kWindowSansMono},
    {"PemvoraSansMonoCJKSC-Bold.otf", platform::qt::kWindowSansMono},
    {"PemvoraSerifCJKSC-Bold.otf", platform::qt::kWindowSerif},
};

QString facesFolder() {
    return QStringLiteral(PEMVORA_WINDOW_FACES_DIR);
}

// Every text the window can show, made by the code that shows it: the captions, the chart's
// texts, the port list, every kind of number text a box, the chart's scale or its tooltip can
// hold, and the fixed words of the lamp's tooltip.
std::vector<std::string> shownTexts() {
    std::vector<std::string> texts;
    for (const ControlLayout& row : windowControls()) {
        texts.emplace_back(row.text);
    }
    const OfflineMonitor offline;
    const Monitor& monitor = offline.monitor();
    const platform::LineChart& chart = monitor.form.曲线图控件1;
    texts.push_back(chart.chartTitle());
    for (int curve = 0; curve < chart.curveCount(); ++curve) {
        texts.push_back(chart.nameOf(curve));
    }
    texts.insert(texts.end(), monitor.form.串口号.items().begin(),
                 monitor.form.串口号.items().end());
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    for (const double value :
         {0.0, -0.0, 0.5, -1.5, 9.99996, 12345.6, 99999.6, 1e13, -1e-5, 1.2345e300, kInfinity,
          -kInfinity, std::numeric_limits<double>::quiet_NaN()}) {
        texts.push_back(platform::doubleToText(value));
        for (int decimals = 0; decimals <= 9; ++decimals) {
            texts.push_back(platform::fixedDecimals(value, decimals));
        }
        texts.push_back(meter::powerText(static_cast<float>(value)));
        texts.push_back(meter::resistanceText(static_cast<float>(value)));
    }
    texts.push_back(platform::intToText(std::numeric_limits<std::int64_t>::min()));
    texts.push_back(chart.tipText(0, 0));
    texts.emplace_back("MQTT: ");
    return texts;
}

TEST(WindowFaces, HoldEveryCharacterOfEveryTextTheWindowShows) {
    testing::guiApp();
    const std::vector<std::string> texts = shownTexts();
    for (const Face& face : kFaces) {
        SCOPED_TRACE(face.file);
        const QRawFont raw(facesFolder() + "/" + face.file, 20);
        ASSERT_TRUE(raw.isValid());
        EXPECT_EQ(raw.familyName(), face.family);
        for (const std::string& text : texts) {
            for (const char32_t character : QString::fromStdString(text).toUcs4()) {
                EXPECT_TRUE(raw.supportsCharacter(character))
                    << "U+" << std::hex << static_cast<std::uint32_t>(character) << " of \"" << text
                    << "\"";
            }
        }
    }
}

// The window as it is drawn without the faces, and with them.
QImage drawnWindow() {
    testing::FakeSerialDevice device;
    MainForm form;
    form.端口1.attach(device);
    MainWindow window(form);
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    return testing::screenshot(window);
}

// The font of each of the window's texts, and the family Qt draws it with.
QString familyDrawing(const ControlLayout& row) {
    return QFontInfo(platform::qt::makeFont(row.font.face, row.font.pixelHeight, row.font.weight))
        .family();
}

TEST(WindowFaces, DrawTheWindowPixelForPixelAsTheFacesTheyWereCutFrom) {
    testing::guiApp();
    const QImage before = drawnWindow();
    ASSERT_EQ(platform::qt::loadWindowFaces(facesFolder()), static_cast<int>(std::size(kFaces)));
    const QImage after = drawnWindow();
    testing::keepScreenshot(before, "without_window_faces");
    testing::keepScreenshot(after, "with_window_faces");
    ASSERT_EQ(before.size(), after.size());
    int differing = 0;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x) {
            differing += before.pixel(x, y) != after.pixel(x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(differing, 0);
    // And the window's own faces did the drawing, where the machine lacks the Windows faces.
    for (const ControlLayout& row : windowControls()) {
        if (row.font.face == std::string_view("微软雅黑") &&
            !QFontDatabase::hasFamily(QStringLiteral("Microsoft YaHei"))) {
            EXPECT_EQ(familyDrawing(row), platform::qt::kWindowSans) << std::string(row.name);
        }
    }
}

// Typing into the voltage box what the faces do not hold still shows it: the next face of the
// list, the system's, draws those characters.
TEST(WindowFaces, LeaveTheCharactersTheyLackToTheSystemsFaces) {
    testing::guiApp();
    platform::qt::loadWindowFaces(facesFolder());
    const QFont font = platform::qt::makeFont("微软雅黑", 32, 700);
    if (QFontInfo(font).family() != platform::qt::kWindowSans) {
        GTEST_SKIP() << "the Windows face is installed";
    }
    QTextLayout layout(QStringLiteral("电龍"), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    std::set<QString> families;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        families.insert(run.rawFont().familyName());
    }
    EXPECT_EQ(families, (std::set<QString>{platform::qt::kWindowSans, "Noto Sans CJK SC"}));
}

}  // namespace
}  // namespace pemvora::app::qt
