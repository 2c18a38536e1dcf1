/*
 * Ties a folder on disk to the life of an object: the constructor draws random names until one can
 * be created, and the destructor deletes the folder with its contents.
 */
#include "platform/testing/temp_directory.h"

#include <random>
#include <stdexcept>
#include <system_error>

namespace pemvora::testing {

TempDirectory::TempDirectory(const std::string& prefix) {
    namespace fs = std::filesystem;
    const fs::path parent = fs::temp_directory_path();
    std::random_device seed;
    std::mt19937_64 random(seed());
    // A name nobody holds: creating the folder fails when it exists, so no two runs share one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = parent / (prefix + "-" + std::to_string(random() % 1000000000));
        std::error_code ec;
        // True only when this call made the folder. A name already taken leads to the next
        // attempt, while any other error ends the search at once.
        if (fs::create_directory(candidate, ec)) {
            fs::permissions(candidate, fs::perms::owner_all, ec);
            root_ = candidate;
            return;
        }
        if (ec && ec != std::errc::file_exists) {
            throw std::runtime_error("no temporary directory in " + parent.string() + ": " +
                                     ec.message());
        }
    }
    throw std::runtime_error("no temporary directory in " + parent.string());
}

TempDirectory::~TempDirectory() {
    // Taking an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

}  // namespace pemvora::testing
