/*
 * Reads a regular file from front to back. The constructor opens it and checks its type, keeping
 * the descriptor only when nothing went wrong; read() then hands out bytes and the destructor
 * closes. Failures are kept in error_, which is what tells a failed read from the end of the file,
 * as both return 0.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/sequential_file.h"

namespace pemvora::platform {

SequentialFile::SequentialFile(const std::string& path) {
    // Opened without waiting, so that a FIFO cannot hold the reader until a writer comes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0) {
        error_ = {errno, std::generic_category()};
    } else if (S_ISDIR(info.st_mode)) {
        error_ = std::make_error_code(std::errc::is_a_directory);
    } else if (!S_ISREG(info.st_mode)) {
        error_ = FileFault::NotARegularFile;
    }
    // The error is stored before the close below, which may change errno.
    if (error_) {
        if (fd >= 0) {
            ::close(fd);
        }
        return;
    }
    handle_ = fd;
}

SequentialFile::~SequentialFile() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));
    }
}

std::size_t SequentialFile::read(char* data, std::size_t size) {
    if (handle_ < 0) {
        return 0;
    }
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(handle_), data, size);
        if (got >= 0) {
            return static_cast<std::size_t>(got);
        }
        // A read that a signal broke off before any byte came is tried again.
        if (errno != EINTR) {
            error_ = {errno, std::generic_category()};
            return 0;
        }
    }
}

}  // namespace pemvora::platform
