#include "app/qt/window_view.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QHelpEvent>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "gui_app.h"
#include "platform/port_resolution.h"

namespace pemvora::app::qt {
namespace {

// Records each handler the event loop runs, and whether the window-created handler had set up
// the chart's curve table by then.
class HandlerLog {
public:
    explicit HandlerLog(Monitor& monitor) : monitor_(monitor) {
        MainForm& form = monitor.form;
        watch(form.时钟1.onTick, "时钟1");
        watch(form.时钟2.onTick, "时钟2");
        watch(form.时钟3.onTick, "时钟3");
        watch(form.按钮1.onClick, "按钮1");
        watch(form.按钮2.onClick, "按钮2");
        watch(form.按钮4.onClick, "按钮4");
        watch(form.单选框1.onClick, "单选框1");
        watch(form.单选框2.onClick, "单选框2");
        form.端口1.onData = [this, inner = form.端口1.onData](int byte) {
            note("端口1");
            inner(byte);
        };
    }

    std::vector<std::string> entries;

private:
    void watch(std::function<void()>& handler, const char* name) {
        handler = [this, name, inner = handler] {
            note(name);
            inner();
        };
    }
    void note(const char* name) {
        const bool setUp = !monitor_.chartGlobals.curveColors.empty();
        entries.push_back(std::string(name) + (setUp ? " after set-up" : " before set-up"));
    }

    Monitor& monitor_;
};

TEST(WindowView, TheCreatedHandlerRunsBeforeAnyOtherHandlerAndNothingRunsAfterTheExit) {
    testing::guiApp();
    QtBinding binding;
    MonitorRun run(binding, {});
    Monitor& monitor = run.monitor();
    HandlerLog log(monitor);

    WindowView view(binding);
    run.start(&view);
    // Loading the window delivered no event, and the created handler has run.
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(monitor.form.曲线图控件1.nameOf(0), "电压");
    EXPECT_TRUE(view.window().isVisible());

    // Once the event loop runs, 时钟2 ticks a second after it was created (however late a busy
    // machine lets it).
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.entries.empty(); }, 10000));
    EXPECT_EQ(log.entries.front(), "时钟2 after set-up");

    // Closing the window (Esc) stops the timers at once: no tick follows.
    QTest::keyClick(&view.window(), Qt::Key_Escape);
    EXPECT_FALSE(view.window().isVisible());
    log.entries.clear();
    QTest::qWait(1400);
    EXPECT_TRUE(log.entries.empty());

    run.exit();
    EXPECT_TRUE(monitor.chartGlobals.curveColors.empty());  // the global arrays are released
}

// The record box's tooltip names the daily log the program writes: beside this test's
// executable, whose folder is writable, under today's name.
TEST(WindowView, RecordBoxToolTipIsTheDailyLogInUse) {
    testing::guiApp();
    QtBinding binding;
    MonitorRun run(binding, {});
    WindowView view(binding);
    run.start(&view);
    const QString tip = view.window().control("记录数据选择框")->toolTip();
    EXPECT_EQ(tip.toStdString(), run.dailyLogPath());
    EXPECT_TRUE(
        tip.startsWith(QString::fromStdString(platform::executableDirectory().string() + "/QUMA")))
        << tip.toStdString();
    binding.setLogDirectory("/srv/meter/com1");
    QHelpEvent show(QEvent::ToolTip, QPoint(2, 2), QPoint(2, 2));
    QApplication::sendEvent(view.window().control("记录数据选择框"), &show);
    EXPECT_TRUE(
        view.window().control("记录数据选择框")->toolTip().startsWith("/srv/meter/com1/QUMA"));
    run.exit();
}

}  // namespace
}  // namespace pemvora::app::qt
