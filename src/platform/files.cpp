#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

namespace pemvora::platform {
namespace {

namespace fs = std::filesystem;

// Open-file-description locks conflict between two opens in one process too, and are not lost
// when the process closes some other descriptor of the same file; classic POSIX record locks
// are the fallback where the system lacks them.
#ifdef F_OFD_SETLK
constexpr int kSetLock = F_OFD_SETLK;
#else
constexpr int kSetLock = F_SETLK;
#endif

bool lockForWriting(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however long it grows
    int rc = 0;
    do {
        rc = ::fcntl(fd, kSetLock, &lock);
    } while (rc == -1 && errno == EINTR);
    return rc == 0;
}

class PosixAppendFile final : public AppendFile {
public:
    explicit PosixAppendFile(int fd) : fd_(fd) {}
    ~PosixAppendFile() override { close(); }

    [[nodiscard]] bool isEmpty() const override {
        struct stat info {};
        return fd_ >= 0 && ::fstat(fd_, &info) == 0 && info.st_size == 0;
    }

    bool writeLine(std::string_view bytes) override {
        if (fd_ < 0) {
            return false;
        }
        const off_t before = ::lseek(fd_, 0, SEEK_END);
        if (before < 0) {
            return false;
        }
        std::vector<char> line(bytes.begin(), bytes.end());
        line.push_back('\r');
        line.push_back('\n');
        ssize_t written = 0;
        do {
            written = ::write(fd_, line.data(), line.size());
        } while (written == -1 && errno == EINTR);
        if (written == static_cast<ssize_t>(line.size())) {
            return true;
        }
        // A short write (disk full, file size limit) or a failed one: take back whatever part
        // of the line reached the file, so that no torn line stands in it.
        [[maybe_unused]] const int cut = ::ftruncate(fd_, before);
        return false;
    }

    void close() override {
        if (fd_ >= 0) {
            ::close(fd_);  // releases the lock
            fd_ = -1;
        }
    }

private:
    int fd_;
};

// A new file of that name, or -1 with errno set.
int createExclusive(const std::string& path) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    } while (fd == -1 && errno == EINTR);
    return fd;
}

// True when this process may create files in `dir` (a directory it can write and search).
bool isWritableDirectory(const std::string& dir) {
    struct stat info {};
    return ::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           ::access(dir.c_str(), W_OK | X_OK) == 0;
}

}  // namespace

bool PosixFiles::exists(const std::string& path) const {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool PosixFiles::createEmpty(const std::string& path) {
    int fd = createExclusive(path);
    if (fd < 0 && errno == ENOENT) {
        std::error_code ec;
        fs::create_directories(fs::path(path).parent_path(), ec);
        fd = createExclusive(path);
    }
    if (fd < 0) {
        return false;
    }
    return ::close(fd) == 0;
}

std::unique_ptr<AppendFile> PosixFiles::openForAppend(const std::string& path) {
    int fd = -1;
    do {
        // Non-blocking so that a FIFO of that name cannot stall the caller; a regular file
        // ignores the flag.
        fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd == -1 && errno == EINTR);
    if (fd < 0) {
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !lockForWriting(fd)) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixAppendFile>(fd);
}

std::string defaultLogDirectory(const std::string& executableDir, const std::string& documentsDir) {
    if (!executableDir.empty() && isWritableDirectory(executableDir)) {
        return executableDir;
    }
    return documentsDir + kPathSeparator + "Pemvora";
}

std::string prepareLogDirectory(const std::string& dir) {
    std::error_code ec;
    const fs::file_status status = fs::status(dir, ec);
    if (fs::exists(status) && !fs::is_directory(status)) {
        return "is a file, not a folder";
    }
    if (!fs::exists(status) && !fs::create_directories(dir, ec)) {
        return "cannot create it: " + ec.message();
    }
    if (::access(dir.c_str(), W_OK | X_OK) != 0) {
        return "cannot write into it: " + std::error_code(errno, std::generic_category()).message();
    }
    return {};
}

}  // namespace pemvora::platform
