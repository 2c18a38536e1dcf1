#include "platform/files.h"

#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/win32/wide_text.h"

namespace pemvora::platform {

const char kPathSeparator = '\\';

namespace {

namespace fs = std::filesystem;
using win32::lastWindowsError;
using win32::widen;

// Windows' byte-range locks are mandatory: a locked range can be neither read nor written
// through another handle. The write lock therefore covers one byte far past any log's end,
// which no reader and no write ever touches; only a second writer that asks for the same byte
// is refused.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

bool lockForWriting(HANDLE file) {
    OVERLAPPED where{};
    where.OffsetHigh = kLockOffsetHigh;
    return ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                        &where) != 0;
}

std::int64_t sizeOf(HANDLE file) {
    LARGE_INTEGER size{};
    return ::GetFileSizeEx(file, &size) != 0 ? size.QuadPart : -1;
}

OVERLAPPED at(std::int64_t offset) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFU);
    where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32U);
    return where;
}

// True when the last two bytes of the `size` bytes of the file are CR LF.
bool endsWithLineEnd(HANDLE file, std::int64_t size) {
    char tail[2] = {};
    DWORD got = 0;
    OVERLAPPED where = at(size - 2);
    return ::ReadFile(file, tail, sizeof tail, &got, &where) != 0 && got == 2 && tail[0] == '\r' &&
           tail[1] == '\n';
}

class WindowsAppendFile final : public AppendFile {
public:
    explicit WindowsAppendFile(HANDLE file) : file_(file) {}
    ~WindowsAppendFile() override { close(); }

    [[nodiscard]] bool isEmpty() const override {
        return file_ != INVALID_HANDLE_VALUE && sizeOf(file_) == 0;
    }

    FileResult writeLine(std::string_view bytes) override {
        if (file_ == INVALID_HANDLE_VALUE) {
            return {std::make_error_code(std::errc::bad_file_descriptor), {}};
        }
        const std::int64_t before = sizeOf(file_);
        if (before < 0) {
            return {lastWindowsError(), {}};
        }
        std::vector<char> line;
        if (before > 0 && !endsWithLineEnd(file_, before)) {
            // A torn part that could not be taken back ends here, on a line of its own.
            line = {'\r', '\n'};
        }
        line.insert(line.end(), bytes.begin(), bytes.end());
        line.push_back('\r');
        line.push_back('\n');
        // Every write goes to the file's end, however it grew meanwhile: an offset of all ones
        // asks for that, as an append-only handle always has it.
        std::size_t done = 0;
        std::error_code failure = std::make_error_code(std::errc::io_error);
        while (done < line.size()) {
            OVERLAPPED end{};
            end.Offset = 0xFFFFFFFF;
            end.OffsetHigh = 0xFFFFFFFF;
            DWORD written = 0;
            const BOOL ok = ::WriteFile(file_, line.data() + done,
                                        static_cast<DWORD>(line.size() - done), &written, &end);
            if (ok == 0) {
                failure = lastWindowsError();
                break;
            }
            if (written == 0) {
                break;
            }
            done += written;
        }
        if (done == line.size()) {
            return {};
        }
        FileResult result{failure, {}};
        // Take back whatever part of the line reached the file, so that no torn line stands
        // in it. A handle that may only append refuses; the next line then starts on a line
        // of its own.
        if (done > 0) {
            FILE_END_OF_FILE_INFO end{};
            end.EndOfFile.QuadPart = before;
            if (::SetFileInformationByHandle(file_, FileEndOfFileInfo, &end, sizeof end) == 0) {
                result.cutBackError = lastWindowsError();
            }
        }
        return result;
    }

    void close() override {
        if (file_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file_);  // releases the lock
            file_ = INVALID_HANDLE_VALUE;
        }
    }

private:
    HANDLE file_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Creates `dir` and the folders above it that are missing, from the top down. Windows has no
// other way to tell a missing folder from a file in its place than to look.
std::error_code createFolders(const std::wstring& dir) {
    const DWORD attributes = ::GetFileAttributesW(dir.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                   ? std::error_code()
                   : std::make_error_code(std::errc::not_a_directory);
    }
    const fs::path parent = fs::path(dir).parent_path();
    if (!parent.empty() && parent != fs::path(dir)) {
        if (const std::error_code above = createFolders(parent.wstring())) {
            return above;
        }
    }
    if (::CreateDirectoryW(dir.c_str(), nullptr) == 0 && ::GetLastError() != ERROR_ALREADY_EXISTS) {
        return lastWindowsError();
    }
    return {};
}

HANDLE createExclusive(const std::wstring& path) {
    return ::CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

// True when this process may create files in `dir`: Windows' access lists say it only by
// trying, so a file that deletes itself on closing is made there and closed again.
bool isWritableDirectory(const std::wstring& dir) {
    const DWORD attributes = ::GetFileAttributesW(dir.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return false;
    }
    const std::wstring probe =
        dir + L"\\.pemvora-write-probe-" + std::to_wstring(::GetCurrentProcessId());
    const HANDLE file = ::CreateFileW(
        probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::CloseHandle(file);
    return true;
}

// glibc's words for the errors this program meets, so that a message reads as on Linux.
const char* posixWords(int value) {
    switch (value) {
        case ENOENT:
            return "no such file or directory";
        case EACCES:
            return "permission denied";
        case EEXIST:
            return "file exists";
        case ENOSPC:
            return "no space left on device";
        case EROFS:
            return "read-only file system";
        case EISDIR:
            return "is a directory";
        case ENOTDIR:
            return "not a directory";
        case EFBIG:
            return "file too large";
        case EIO:
            return "input/output error";
        case EINVAL:
            return "invalid argument";
        case ENAMETOOLONG:
            return "file name too long";
        case EBADF:
            return "bad file descriptor";
        case ENOMEM:
            return "cannot allocate memory";
        default:
            return nullptr;
    }
}

}  // namespace

bool SystemFiles::exists(const std::string& path) const {
    return ::GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

FileResult SystemFiles::createEmpty(const std::string& path) {
    const std::wstring wide = widen(path);
    HANDLE file = createExclusive(wide);
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_PATH_NOT_FOUND) {
        if (const std::error_code folders = createFolders(fs::path(wide).parent_path().wstring())) {
            return {folders, {}};
        }
        file = createExclusive(wide);
    }
    if (file == INVALID_HANDLE_VALUE) {
        return {lastWindowsError(), {}};
    }
    if (::CloseHandle(file) == 0) {
        return {lastWindowsError(), {}};
    }
    return {};
}

std::unique_ptr<AppendFile> SystemFiles::openForAppend(const std::string& path,
                                                       std::error_code& error) {
    error.clear();
    const std::wstring wide = widen(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = std::make_error_code(std::errc::is_a_directory);
        return nullptr;
    }
    HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED) {
        // A file whose access list lets this user append but not rewrite: written all the
        // same, the cut-back after a short write is what it refuses.
        file = ::CreateFileW(wide.c_str(),
                             FILE_READ_DATA | FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                             kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (file == INVALID_HANDLE_VALUE) {
        error = lastWindowsError();
        return nullptr;
    }
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        error = FileFault::NotARegularFile;
    } else if (!lockForWriting(file)) {
        const DWORD code = ::GetLastError();
        error = code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING
                    ? make_error_code(FileFault::Locked)
                    : win32::windowsError(code);
    }
    if (error) {
        ::CloseHandle(file);
        return nullptr;
    }
    return std::make_unique<WindowsAppendFile>(file);
}

std::string fileErrorText(const std::error_code& error) {
    if (error.category() == std::generic_category()) {
        if (const char* words = posixWords(error.value())) {
            return words;
        }
    }
    std::string text = error.message();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.' ||
                             text.back() == ' ')) {
        text.pop_back();
    }
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') {
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    return text;
}

std::string defaultLogDirectory(const std::string& executableDir, const std::string& documentsDir) {
    if (!executableDir.empty() && isWritableDirectory(widen(executableDir))) {
        return executableDir;
    }
    return documentsDir + kPathSeparator + "Pemvora";
}

std::string prepareLogDirectory(const std::string& dir) {
    const std::wstring wide = widen(dir);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return "is a file, not a folder";
    }
    if (const std::error_code ec = createFolders(wide)) {
        return "cannot create it: " + ec.message();
    }
    if (!isWritableDirectory(wide)) {
        return "cannot write into it: " + lastWindowsError().message();
    }
    return {};
}

}  // namespace pemvora::platform
