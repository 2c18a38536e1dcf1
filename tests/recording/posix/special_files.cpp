/*
 * Makes the FIFO, failing the running test if mkfifo refuses, and adds /dev/zero.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "special_files.h"

namespace pemvora::recording {

std::vector<std::string> notRegularFiles(const std::string& fifoPath) {
    EXPECT_EQ(::mkfifo(fifoPath.c_str(), 0600), 0);
    return {fifoPath, "/dev/zero"};
}

}  // namespace pemvora::recording
