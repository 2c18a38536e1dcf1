// What stands at the settings file's path and is no regular file is never opened: a FIFO would
// hold the window until something writes to it, and a device might never end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "app/settings_file.h"
#include "platform/testing/temp_directory.h"

namespace pemvora::app {
namespace {

TEST(SettingsFileOnPosix, AFifoOrADeviceIsNotOpened) {
    const testing::TempDirectory dir;
    const std::string fifo = dir.path("pemvora.conf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        EXPECT_EQ(readSettingsFile(path, {nullptr, "bench", true}).lines,
                  std::vector<std::string>{path + " is not a regular file; starting without it"});
    }
}

}  // namespace
}  // namespace pemvora::app
