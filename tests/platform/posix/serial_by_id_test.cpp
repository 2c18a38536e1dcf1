/*
 * Checks the lookup of a serial device's by-id name, the lasting name udev gives an adapter. The
 * fixture opens pseudo-terminals as devices and builds a by-id folder of links to them in a
 * temporary directory. One table then asks for names by device path, by links outside the folder
 * and by links inside it, with an empty name expected where none fits.
 */
#include "platform/serial_by_id.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/terminal_line.h"
#include "platform/testing/temp_directory.h"

namespace pemvora::platform {
namespace {

namespace fs = std::filesystem;

// Pseudo-terminals stand for three adapters' devices (/dev/ttyUSB0 and the like), with their
// by-id links as udev makes them: the first's relative, the second with two names (as an
// adapter with two interfaces may have), the third with none; and the link of an adapter that
// is unplugged.
class SerialByIdTest : public ::testing::Test {
protected:
    SerialByIdTest() {
        for (PseudoTerminal* device : {&first, &second, &third}) {
            if (const std::string problem = device->open(); !problem.empty()) {
                // ASSERT macros cannot be used in a constructor; GoogleTest reports the exception
                // as a failure of the test.
                throw std::runtime_error(problem);
            }
        }
        fs::create_directories(byId);
        fs::create_directories(dir.root() / "dev");
        fs::create_symlink(first.slavePath(), dir.root() / "dev" / "ttyUSB0");
        // A relative target counts from the link's own folder: by-id/../dev/ttyUSB0 is dev/ttyUSB0
        // under the temporary root, itself a link to the first terminal.
        fs::create_symlink("../dev/ttyUSB0", byId / kFirst);
        // Made before kSecond although it sorts after it (if01 after if00), so creation order
        // cannot explain the name expected below.
        fs::create_symlink(second.slavePath(), byId / kSecondOther);
        fs::create_symlink(second.slavePath(), byId / kSecond);
        fs::create_symlink("/dev/pemvora-unplugged", byId / kUnplugged);
        fs::create_symlink(second.slavePath(), dir.root() / "COM1");
    }

    static constexpr const char* kFirst = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    static constexpr const char* kSecond = "usb-Pemvora_Meter_B-if00-port0";
    static constexpr const char* kSecondOther = "usb-Pemvora_Meter_B-if01-port0";
    static constexpr const char* kUnplugged =
        "usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0";
    testing::TempDirectory dir{"pemvora-by-id-"};
    // Built from dir, so it must stay declared after it: members are initialised in the order of
    // declaration.
    const fs::path byId = dir.root() / "by-id";
    PseudoTerminal first, second, third;
};

// A path inside the folder answers with its own file name and is not followed. Otherwise
// kSecondOther would come back as kSecond, and the unplugged link would have no name at all.
TEST_F(SerialByIdTest, TheNameOfTheLinkThatLeadsToTheDevice) {
    const struct {
        const char* name;
        fs::path device;
        fs::path folder;
        std::string byIdName;
    } cases[] = {
        {"through a relative link", first.slavePath(), byId, kFirst},
        {"of two names the first by name", second.slavePath(), byId, kSecond},
        {"from a link of the user's own", dir.root() / "COM1", byId, kSecond},
        {"a device without one", third.slavePath(), byId, ""},
        {"a link in the folder is its own name", byId / kSecondOther, byId, kSecondOther},
        {"even while its adapter is unplugged", byId / kUnplugged, byId, kUnplugged},
        {"however its path is written", byId / "." / kUnplugged, byId, kUnplugged},
        {"a device that is gone", dir.root() / "gone", byId, ""},
        {"no such folder", first.slavePath(), dir.root() / "none", ""},
        {"no folder to look in", first.slavePath(), "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(serialByIdName(c.device, c.folder), c.byIdName) << c.name;
    }
}

}  // namespace
}  // namespace pemvora::platform
