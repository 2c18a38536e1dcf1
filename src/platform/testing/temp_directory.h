#pragma once

#include <filesystem>
#include <string>

namespace pemvora::testing {

// A fresh directory of its own under the system's temporary one, for the real files of one
// test, removed with everything in it. `prefix` starts its name ("pemvora-logs-"), so that a
// leftover tells whose it is.
class TempDirectory {
public:
    explicit TempDirectory(const std::string& prefix = "pemvora-test");
    ~TempDirectory();
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    [[nodiscard]] const std::filesystem::path& root() const { return root_; }
    // The path of `name` inside it.
    [[nodiscard]] std::string path(const std::string& name) const {
        return (root_ / name).string();
    }

private:
    std::filesystem::path root_;
};

}  // namespace pemvora::testing
