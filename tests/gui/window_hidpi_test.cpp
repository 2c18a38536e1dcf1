// The main window on a screen of twice the pixel density (QT_SCALE_FACTOR=2): the whole window
// scales, and what is drawn is drawn at the screen's resolution, not pixel-doubled.
#include <gtest/gtest.h>

#include <QTest>

#include "app/qt/main_window.h"
#include "gui_app.h"
#include "platform/qt/control_views.h"

namespace pemvora::app::qt {
namespace {

TEST(WindowHiDpi, ScalesAsAWholeAndStaysSharp) {
    testing::guiApp("2");
    MainForm form;
    MainWindow window(form);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_DOUBLE_EQ(window.devicePixelRatioF(), 2.0);
    EXPECT_EQ(window.size(), QSize(677, 597));  // in device-independent pixels

    form.外形框1.setFillColor(platform::kGreen);
    const QImage image = testing::screenshot(window);
    ASSERT_EQ(image.size(), QSize(2 * 677, 2 * 597));
    EXPECT_EQ(image.pixelColor(2 * 220, 2 * 25), QColor(0, 255, 0));

    // Text edges drawn at full resolution: in the label "记录时间：" many 2 x 2 blocks of device
    // pixels are not of one colour, which a pixel-doubled picture never has.
    const QRect label = window.control("标签16")->geometry();
    int blocks = 0;
    int mixed = 0;
    for (int y = 2 * label.top(); y + 1 < 2 * label.bottom(); y += 2) {
        for (int x = 2 * label.left(); x + 1 < 2 * label.right(); x += 2) {
            const QRgb a = image.pixel(x, y);
            const bool uniform = image.pixel(x + 1, y) == a && image.pixel(x, y + 1) == a &&
                                 image.pixel(x + 1, y + 1) == a;
            ++blocks;
            mixed += uniform ? 0 : 1;
        }
    }
    EXPECT_GT(mixed, 200) << "of " << blocks;
    testing::keepScreenshot(image, "window-2x");
}

}  // namespace
}  // namespace pemvora::app::qt
