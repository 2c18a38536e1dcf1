#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// True when the last two bytes of the `size` bytes of the file are CR LF.
bool endsWithLineEnd(int fd, off_t size) {
    char tail[2] = {};
    ssize_t got = 0;
    do {
        got = ::pread(fd, tail, sizeof tail, size - 2);
    } while (got == -1 && errno == EINTR);
    return got == 2 && tail[0] == '\r' && tail[1] == '\n';
}

class PosixAppendFile final : public AppendFile {
public:
    explicit PosixAppendFile(int fd) : fd_(fd) {}
    ~PosixAppendFile() override { close(); }

    [[nodiscard]] bool isEmpty() const override {
        struct stat info {};
        return fd_ >= 0 && ::fstat(fd_, &info) == 0 && info.st_size == 0;
    }

    FileResult writeLine(std::string_view bytes) override {
        if (fd_ < 0) {
            return {std::make_error_code(std::errc::bad_file_descriptor), {}};
        }
        struct stat info {};
        if (::fstat(fd_, &info) != 0) {
            return {lastError(), {}};
        }
        const off_t before = info.st_size;
        std::vector<char> line;
        if (before > 0 && !endsWithLineEnd(fd_, before)) {
            // A torn part that could not be taken back ends here, on a line of its own.
            line = {'\r', '\n'};
        }
        line.insert(line.end(), bytes.begin(), bytes.end());
        line.push_back('\r');
        line.push_back('\n');
        // The file is open for appending, so every write lands at its end, however the file
        // grew meanwhile. A write cut short by a signal goes on; one cut short by a full disk
        // or a size limit makes the next write fail with the reason.
        std::size_t done = 0;
        int failure = EIO;  // for a write that takes nothing and says nothing
        while (done < line.size()) {
            const ssize_t written = ::write(fd_, line.data() + done, line.size() - done);
            if (written > 0) {
                done += static_cast<std::size_t>(written);
                continue;
            }
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written < 0) {
                failure = errno;
            }
            break;
        }
        if (done == line.size()) {
            return {};
        }
        FileResult result{{failure, std::generic_category()}, {}};
        // Take back whatever part of the line reached the file, so that no torn line stands
        // in it. An append-only file refuses; the next line then starts on a line of its own.
        if (done > 0 && ::ftruncate(fd_, before) != 0) {
            result.cutBackError = lastError();
        }
        return result;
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

bool SystemFiles::exists(const std::string& path) const {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

FileResult SystemFiles::createEmpty(const std::string& path) {
    int fd = createExclusive(path);
    if (fd < 0 && errno == ENOENT) {
        std::error_code ec;
        fs::create_directories(fs::path(path).parent_path(), ec);
        fd = createExclusive(path);
    }
    if (fd < 0 || ::close(fd) != 0) {
        return {lastError(), {}};
    }
    return {};
}

std::unique_ptr<AppendFile> SystemFiles::openForAppend(const std::string& path,
                                                       std::error_code& error) {
    error.clear();
    int fd = -1;
    do {
        // Appending, so that a file marked append-only is written too. Non-blocking so that a
        // FIFO of that name cannot stall the caller; a regular file ignores the flag.
        fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd == -1 && errno == EINTR);
    if (fd < 0) {
        error = lastError();
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = lastError();
    } else if (!S_ISREG(info.st_mode)) {
        error = FileFault::NotARegularFile;
    } else if (!lockForWriting(fd)) {
        error =
            errno == EAGAIN || errno == EACCES ? make_error_code(FileFault::Locked) : lastError();
    }
    if (error) {
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixAppendFile>(fd);
}

std::string fileErrorText(const std::error_code& error) {
    if (error.category() == std::generic_category() || error.category() == std::system_category()) {
        // glibc's own words, never translated by the locale: "Is a directory" gives "is a
        // directory", as the other reasons of this program are written.
        if (const char* words = ::strerrordesc_np(error.value())) {
            std::string text(words);
            if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') {
                text[0] = static_cast<char>(text[0] - 'A' + 'a');
            }
            return text;
        }
    }
    return error.message();
}

const char kPathSeparator = '/';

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
