#include "platform/testing/temp_directory.h"

#include <stdlib.h>

#include <stdexcept>
#include <system_error>

namespace pemvora::testing {

TempDirectory::TempDirectory(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("no temporary directory " + pattern);
    }
    root_ = pattern;
}

TempDirectory::~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

}  // namespace pemvora::testing
