// The reconnect's tries after a loss open the meter's own device again, and never another one
// that the port number reaches meanwhile. Real pseudo-terminals stand for the meter and for the
// other serial device; folders of the test's own stand for the executable's, the user's port
// folder and /dev/serial/by-id.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/monitor.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/qt/qt_serial_device.h"
#include "platform/terminal_line.h"

namespace pemvora::platform::qt {
namespace {

namespace fs = std::filesystem;
using platform::PseudoTerminal;

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "serial_reopen_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

constexpr int kPatienceMs = 3000;

class SerialReopenTest;

// How a device is attached as port 1 and detached again, and how another device comes to be
// reached by port 1 while the meter is away.
struct AttachCase {
    const char* name;
    std::function<void(SerialReopenTest&, const std::string& device)> attach;
    std::function<void(SerialReopenTest&, const std::string& device)> detach;
    std::function<void(SerialReopenTest&, const std::string& device)> addOther;
    // What port 1 is once the meter has been opened: the name the tries look for.
    std::function<std::string(SerialReopenTest&)> stablePath;
};

void PrintTo(const AttachCase& c, std::ostream* out) {
    *out << c.name;
}

class SerialReopenTest : public ::testing::TestWithParam<AttachCase> {
public:
    SerialReopenTest() {
        application();
        root = fs::temp_directory_path() /
               ("pemvora-reopen-" + std::to_string(::getpid()) + "-" + GetParam().name);
        fs::remove_all(root);
        for (const fs::path& dir : {executableDir(), userDir(), byIdDir()}) {
            fs::create_directories(dir);
        }
        fs::permissions(userDir(), fs::perms::owner_all);
    }
    ~SerialReopenTest() override { fs::remove_all(root); }

    [[nodiscard]] fs::path executableDir() const { return root / "bin"; }
    [[nodiscard]] fs::path userDir() const { return root / "run"; }
    [[nodiscard]] fs::path byIdDir() const { return root / "by-id"; }

    fs::path root;
    std::vector<std::string> presentPorts;
};

TEST_P(SerialReopenTest, TriesOpenOnlyTheMetersOwnDeviceUntilItIsBack) {
    const AttachCase& c = GetParam();
    PseudoTerminal meter;
    PseudoTerminal other;
    ASSERT_EQ(meter.open(), "");
    ASSERT_EQ(other.open(), "");
    c.attach(*this, meter.slavePath());

    QtSerialDevice device([this] {
        return PortSearch{executableDir(), userDir(), presentPorts, byIdDir()};
    });
    SystemClock clock;
    platform::NoFiles files;
    app::Monitor monitor(app::Services{clock, device, files});
    monitor.initMainWindow();
    monitor.portReconnect().setEnabled(true);
    const platform::SerialPort& port = monitor.form.端口1;
    monitor.form.按钮1.click();  // port 1
    ASSERT_TRUE(port.isOpen()) << port.failureReason();
    EXPECT_EQ(device.devicePath(), fs::canonical(meter.slavePath()).string());
    EXPECT_EQ(device.stablePath(), c.stablePath(*this));

    // The meter goes, and port 1 now reaches the other device.
    const std::string otherDevice = fs::canonical(other.slavePath()).string();
    const std::string meterDevice = meter.slavePath();
    meter.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !port.isOpen(); }, kPatienceMs));
    c.detach(*this, meterDevice);
    c.addOther(*this, other.slavePath());
    for (int attempt = 0; attempt < 3; ++attempt) {
        monitor.portReconnect().retry();  // the tick of its timer
        EXPECT_FALSE(port.isOpen()) << "opened " << device.devicePath();
        EXPECT_NE(device.devicePath(), otherDevice);
    }
    EXPECT_EQ(monitor.form.外形框1.fillColor(), 255U);
    EXPECT_NE(port.failureReason().find(c.stablePath(*this)), std::string::npos)
        << port.failureReason();

    // The meter is back, on a new line: found by the same name.
    PseudoTerminal back;
    ASSERT_EQ(back.open(), "");
    c.attach(*this, back.slavePath());
    monitor.portReconnect().retry();
    ASSERT_TRUE(port.isOpen()) << port.failureReason();
    EXPECT_EQ(device.devicePath(), fs::canonical(back.slavePath()).string());
    EXPECT_EQ(monitor.portReconnect().tally().reopens, 1);
    EXPECT_EQ(monitor.portReconnect().tally().losses, 1);
}

void link(const std::string& device, const fs::path& at) {
    std::error_code ec;
    fs::remove(at, ec);
    fs::create_symlink(device, at);
}

INSTANTIATE_TEST_SUITE_P(
    Attachments, SerialReopenTest,
    ::testing::Values(
        // A COM1 link beside the executable, removed with its meter; the user's port folder
        // holds a COM1 link to another device.
        AttachCase{"LinkBesideTheExecutable",
                   [](SerialReopenTest& self, const std::string& device) {
                       link(device, self.executableDir() / "COM1");
                   },
                   [](SerialReopenTest& self, const std::string& /*device*/) {
                       fs::remove(self.executableDir() / "COM1");
                   },
                   [](SerialReopenTest& self, const std::string& device) {
                       link(device, self.userDir() / "COM1");
                   },
                   [](SerialReopenTest& self) { return (self.executableDir() / "COM1").string(); }},
        // A USB adapter counted as the first serial port present, with a by-id name; pulled,
        // another serial port is the first present one. Plugged in again, it comes back under
        // its by-id name at another tty number.
        AttachCase{"UsbAdapterCountedAmongThePresentPorts",
                   [](SerialReopenTest& self, const std::string& device) {
                       self.presentPorts.push_back(device);
                       link(device, self.byIdDir() / "usb-Pemvora_Meter_A1B2-if00-port0");
                   },
                   [](SerialReopenTest& self, const std::string& device) {
                       std::erase(self.presentPorts, device);
                       fs::remove(self.byIdDir() / "usb-Pemvora_Meter_A1B2-if00-port0");
                   },
                   [](SerialReopenTest& self, const std::string& device) {
                       self.presentPorts.insert(self.presentPorts.begin(), device);
                   },
                   [](SerialReopenTest& self) {
                       return (self.byIdDir() / "usb-Pemvora_Meter_A1B2-if00-port0").string();
                   }}),
    [](const ::testing::TestParamInfo<AttachCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace pemvora::platform::qt
