#pragma once

#include <unistd.h>

#include <QCoreApplication>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/port_resolution.h"
#include "platform/qt/qt_serial_device.h"
#include "platform/terminal_line.h"
#include "platform/testing/hex.h"

namespace pemvora::testing {

inline QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "qt_serial_device_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// How long a wait for the event loop to bring something about may take, in ms.
constexpr int kPatienceMs = 3000;

// A meter on a pseudo-terminal linked as COM7 in a fresh folder that stands for the executable's;
// the devices under test look only there.
class QtSerialDeviceTest : public ::testing::Test {
protected:
    QtSerialDeviceTest() {
        application();
        dir = std::filesystem::temp_directory_path() /
              ("pemvora-qt-serial-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const std::string reason = meter.open();
        EXPECT_EQ(reason, "");
        std::filesystem::create_symlink(meter.slavePath(), dir / "COM7");
    }
    ~QtSerialDeviceTest() override { std::filesystem::remove_all(dir); }

    std::unique_ptr<platform::qt::QtSerialDevice> makeDevice() {
        return std::make_unique<platform::qt::QtSerialDevice>([this] {
            return platform::PortSearch{dir, {}, {}};
        });
    }

    void send(std::string_view hex) {
        const std::vector<std::uint8_t> bytes = hexBytes(hex);
        ASSERT_EQ(meter.write(bytes), bytes.size());
    }

    std::filesystem::path dir;
    platform::PseudoTerminal meter;
};

}  // namespace pemvora::testing
