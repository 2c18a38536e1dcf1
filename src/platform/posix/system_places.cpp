/*
 * Finds the program's own directory and the user's port directory from process state, and checks a
 * directory's owner and mode; nothing here creates one.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "platform/number_text.h"
#include "platform/port_resolution.h"

namespace pemvora::platform {

namespace fs = std::filesystem;

fs::path executableDirectory() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : exe.parent_path();
}

fs::path portableDirectory() {
    const fs::path dir = executableDirectory();
    return isInstalledLocation(dir, PEMVORA_INSTALL_MARK) ? fs::path() : dir;
}

fs::path userPortDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset, empty or relative value falls through to /tmp, where the user id keeps users'
    // directories apart.
    if (runtime != nullptr && runtime[0] == '/') {
        return fs::path(runtime) / "pemvora";
    }
    return fs::path("/tmp") / ("pemvora-" + intToText(static_cast<int>(::getuid())));
}

bool isPrivateUserDirectory(const fs::path& dir) {
    struct stat info {};
    // lstat() reports a symbolic link itself, so a link to a directory fails S_ISDIR below.
    if (::lstat(dir.c_str(), &info) != 0) {
        return false;
    }
    // Mode 0755 passes, 0775 fails.
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace pemvora::platform
