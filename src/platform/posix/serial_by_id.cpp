#include "platform/serial_by_id.h"

#include <sys/stat.h>

#include <set>
#include <system_error>

namespace pemvora::platform {
namespace {

namespace fs = std::filesystem;

// Whether the two paths lead to one file. std::filesystem::equivalent will not say it of
// character devices ("Operation not supported"), the very files asked about here.
bool sameFile(const fs::path& a, const fs::path& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

std::string serialByIdName(const fs::path& device, const fs::path& folder) {
    if (folder.empty()) {
        return {};
    }
    std::error_code ec;
    const fs::path given = fs::absolute(device, ec).lexically_normal();
    if (!ec && given.parent_path() == fs::absolute(folder, ec).lexically_normal()) {
        return given.filename().string();
    }
    std::set<std::string> names;
    for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
        if (sameFile(entry->path(), device)) {
            names.insert(entry->path().filename().string());
        }
    }
    return names.empty() ? std::string() : *names.begin();
}

}  // namespace pemvora::platform
