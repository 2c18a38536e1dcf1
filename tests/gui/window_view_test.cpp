#include "app/qt/window_view.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QHelpEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "gui_app.h"
#include "history/alarm_rules.h"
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

// The desktop's notification service as a test plays it: it owns org.freedesktop.Notifications
// on a bus and keeps each Notify call's arguments.
class NotificationService final : public QDBusVirtualObject {
public:
    QString introspect(const QString& /*path*/) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != "org.freedesktop.Notifications" ||
            message.member() != "Notify") {
            return false;
        }
        calls.push_back(message.arguments());
        connection.send(message.createReply(QVariantList{1U}));
        return true;
    }

    std::vector<QVariantList> calls;
};

// A private session bus, started by the test and ended with it: a dbus-daemon of its own on a
// socket in a temporary folder.
class PrivateBus {
public:
    PrivateBus() {
        const QString program = QStandardPaths::findExecutable("dbus-daemon");
        if (program.isEmpty()) {
            return;
        }
        daemon_.start(program, {"--session", "--nofork", "--print-address",
                                "--address=unix:path=" + dir_.filePath("bus")});
        // The address is its first line, printed once it listens.
        while (address_.isEmpty() && daemon_.waitForReadyRead(30000)) {
            buffer_ += daemon_.readAllStandardOutput();
            if (buffer_.contains('\n')) {
                address_ = QString::fromUtf8(buffer_.left(buffer_.indexOf('\n')));
            }
        }
    }
    ~PrivateBus() {
        daemon_.terminate();
        daemon_.waitForFinished(10000);
    }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when no bus could be started.
    [[nodiscard]] const QString& address() const { return address_; }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QByteArray buffer_;
    QString address_;
};

// A raise of an alarm (here a silent meter, whose rule needs no port) asks the desktop's
// notification service on the session bus to show it: once, with the window's name, the
// notice's summary and body and the desktop entry.
TEST(WindowView, ARaisedAlarmIsShownByTheDesktopsNotificationService) {
    PrivateBus bus;
    if (bus.address().isEmpty()) {
        GTEST_SKIP() << "no dbus-daemon (scripts/ensure-deps.sh test)";
    }
    // Before anything of Qt looks for the session bus.
    ASSERT_TRUE(qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8()));
    testing::guiApp();
    NotificationService service;
    {
        QDBusConnection desktop = QDBusConnection::connectToBus(bus.address(), "desktop");
        ASSERT_TRUE(desktop.isConnected()) << bus.address().toStdString();
        ASSERT_TRUE(desktop.registerService("org.freedesktop.Notifications"));
        ASSERT_TRUE(desktop.registerVirtualObject("/org/freedesktop/Notifications", &service));

        QtBinding binding;
        RunPlan plan;
        history::ConditionError error;
        plan.alarms.push_back(*history::parseAlarmRule("meter=silent for 1s", error));
        MonitorRun run(binding, plan);
        WindowView view(binding);
        run.start(&view);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !service.calls.empty(); }, 20000));
        ASSERT_EQ(run.monitor().alarms().records()[0].raises, 1);
        const history::AlarmEvent& raise = run.monitor().alarms().lastRaises()[0];
        const AlarmNotice notice = alarmNotice(plan.alarms[0], raise);
        const QVariantList& call = service.calls.front();
        ASSERT_EQ(call.size(), 8);
        EXPECT_EQ(call[0].toString(), "pemvora-meter");  // the program
        EXPECT_EQ(call[1].toUInt(), 0U);                 // replaces none
        EXPECT_EQ(call[3].toString().toStdString(), "Alarm meter raised");
        EXPECT_EQ(call[4].toString().toStdString(), notice.body);
        EXPECT_EQ(call[4].toString().toStdString(),
                  "no frame for 1 s at " +
                      platform::isoClock(raise.at.hour, raise.at.minute, raise.at.second));
        EXPECT_TRUE(call[5].toStringList().isEmpty());  // no actions
        const auto hints = qdbus_cast<QVariantMap>(call[6].value<QDBusArgument>());
        EXPECT_EQ(hints.value("desktop-entry").toString(), "pemvora-meter");
        // The desktop plays the sound theme's warning.
        EXPECT_EQ(hints.value("sound-name").toString(), "dialog-warning");
        EXPECT_EQ(call[7].toInt(), -1);  // the desktop's own timeout
        run.exit();
        desktop.unregisterObject("/org/freedesktop/Notifications");
    }
    QDBusConnection::disconnectFromBus("desktop");
}

}  // namespace
}  // namespace pemvora::app::qt
