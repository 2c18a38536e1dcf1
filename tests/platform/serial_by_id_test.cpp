/*
 * Checks that serialByIdName finds the name under which a by-id folder links to a serial device,
 * or returns an empty string. The fixture builds such a folder in a temporary directory, with
 * links to two of its three pseudo-terminals. The tests then ask by device path, by a link
 * elsewhere and by a link inside the folder, so no real adapter is needed.
 */
#include "platform/serial_by_id.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/testing/temp_directory.h"

namespace pemvora::platform {
namespace {

namespace fs = std::filesystem;

// A pseudo-terminal of the test's own: its device path is what an adapter's /dev/ttyUSB0 is.
class Terminal {
public:
    Terminal() : fd_(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC)) {
        if (fd_ < 0 || ::grantpt(fd_) != 0 || ::unlockpt(fd_) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        // ptsname returns a buffer that its next call may overwrite, so the path is copied at
        // once; the fixture opens three terminals.
        path_ = ::ptsname(fd_);
    }
    ~Terminal() { ::close(fd_); }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    [[nodiscard]] const std::string& path() const { return path_; }

private:
    int fd_;
    std::string path_;
};

// Two adapters with their by-id links, as udev makes them, and a third without one.
class SerialByIdTest : public ::testing::Test {
protected:
    SerialByIdTest() {
        fs::create_directory(byId);
        fs::create_symlink(first.path(), byId / kFirstName);
        fs::create_symlink(second.path(), byId / kSecondName);
    }

    static constexpr const char* kFirstName = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    static constexpr const char* kSecondName = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port1";
    testing::TempDirectory dir{"pemvora-by-id-"};
    // Must stay below dir, since members are initialised in the order they are declared and this
    // one uses dir.root().
    const fs::path byId = dir.root() / "by-id";
    Terminal first, second, third;
};

TEST_F(SerialByIdTest, TheLinkThatLeadsToTheDeviceNamesIt) {
    EXPECT_EQ(serialByIdName(first.path(), byId), kFirstName);
    EXPECT_EQ(serialByIdName(second.path(), byId), kSecondName);
    // A link of the user's own to the device leads there too.
    const fs::path own = dir.root() / "meter";
    fs::create_symlink(second.path(), own);
    EXPECT_EQ(serialByIdName(own, byId), kSecondName);
    // The third terminal has no link in the folder, so it gets no name.
    EXPECT_EQ(serialByIdName(third.path(), byId), "");
}

TEST_F(SerialByIdTest, ALinkInTheFolderIsItsOwnNameEvenWhileItsAdapterIsUnplugged) {
    EXPECT_EQ(serialByIdName(byId / kFirstName, byId), kFirstName);
    const std::string unplugged = "usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0";
    // The target does not exist, so the name can only come from the link itself, not from the
    // device it leads to.
    fs::create_symlink("/dev/pemvora-unplugged", byId / unplugged);
    EXPECT_EQ(serialByIdName(byId / unplugged, byId), unplugged);
    // The extra "." shows that the same folder spelled another way still counts.
    EXPECT_EQ(serialByIdName(byId / "." / unplugged, byId), unplugged);
}

TEST_F(SerialByIdTest, NoFolderNoName) {
    EXPECT_EQ(serialByIdName(first.path(), dir.root() / "none"), "");
    EXPECT_EQ(serialByIdName(dir.root() / "gone", byId), "");
}

}  // namespace
}  // namespace pemvora::platform
