#pragma once

#include <string>
#include <vector>

namespace pemvora::recording {

// Paths that open but are no regular file: a FIFO made at `fifoPath` (with no writer it never
// ends) and /dev/zero on Linux; the device NUL on Windows.
std::vector<std::string> notRegularFiles(const std::string& fifoPath);

}  // namespace pemvora::recording
