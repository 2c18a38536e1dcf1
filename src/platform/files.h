#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

namespace pemvora::platform {

// Failures of the daily log's files that the system has no error number for.
enum class FileFault {
    NotARegularFile = 1,  // a FIFO, a device or a socket of the log's name
    Locked,               // another writer holds the file's lock
};
const std::error_category& fileFaultCategory();
std::error_code make_error_code(FileFault fault);

// A file error in words, the same in every locale ("is a directory", "no space left on
// device"); the system's own text for an error number not named here.
std::string fileErrorText(const std::error_code& error);

// The outcome of a file operation: true when it was done, otherwise the error says why.
struct FileResult {
    std::error_code error;
    // After a failed write: why the part of the line that reached the file could not be taken
    // back (an append-only file refuses it); empty when nothing of the line stays.
    std::error_code cutBackError;

    explicit operator bool() const { return !error; }
};

// Joins a directory and a file name: '/', or '\\' on Windows.
extern const char kPathSeparator;

// A file opened for appending lines. While it is open no other writer that honours advisory
// locks can write the file; readers are never stopped. Destroying it closes it.
class AppendFile {
public:
    AppendFile() = default;
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;
    virtual ~AppendFile() = default;

    // True when the file holds no bytes.
    [[nodiscard]] virtual bool isEmpty() const = 0;

    // Appends `bytes` and CR LF in one write at the end of the file, whole or not at all: after
    // a short write (a full disk, a file size limit) the file is cut back to its length before
    // the call. A file that refuses the cut-back (append-only) keeps the torn part, and the
    // result says so; the next line then starts with CR LF, so that the torn part stands on a
    // line of its own and no later line is spoilt. Fails when nothing was added.
    virtual FileResult writeLine(std::string_view bytes) = 0;

    // Releases the lock and the file; later writes fail. Harmless when closed.
    virtual void close() = 0;
};

// The file operations the daily log asks of the run time. Paths are bytes as the system takes
// them. None of these throws: a failure shows in the result.
class Files {
public:
    Files() = default;
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;
    virtual ~Files() = default;

    // The folder the daily log goes into, without a trailing separator (so the root folder
    // gives the empty text).
    [[nodiscard]] virtual std::string logDirectory() const = 0;

    // True when something of that name exists.
    [[nodiscard]] virtual bool exists(const std::string& path) const = 0;

    // Creates a new empty file, and the folders above it first when they are missing (so the
    // log folder is made on first use). Fails, and leaves it alone, when something of that name
    // exists already: a file that appeared since a check for it is never emptied.
    virtual FileResult createEmpty(const std::string& path) = 0;

    // Opens an existing regular file for appending (never creates one) and takes its write
    // lock. Null when the file is missing, not a regular file, not writable, or locked by
    // another writer; `error` then says which.
    virtual std::unique_ptr<AppendFile> openForAppend(const std::string& path,
                                                      std::error_code& error) = 0;
};

// The files of this system, the daily log in `logDirectory`. Paths are UTF-8 on Windows.
class SystemFiles final : public Files {
public:
    explicit SystemFiles(std::string logDirectory) : logDirectory_(std::move(logDirectory)) {}

    void setLogDirectory(std::string logDirectory) { logDirectory_ = std::move(logDirectory); }

    [[nodiscard]] std::string logDirectory() const override { return logDirectory_; }
    [[nodiscard]] bool exists(const std::string& path) const override;
    FileResult createEmpty(const std::string& path) override;
    std::unique_ptr<AppendFile> openForAppend(const std::string& path,
                                              std::error_code& error) override;

private:
    std::string logDirectory_;
};

// A file system that has nothing and accepts nothing, for a monitor that never records (the
// command-line decoder).
class NoFiles final : public Files {
public:
    NoFiles() = default;

    [[nodiscard]] std::string logDirectory() const override { return "."; }
    [[nodiscard]] bool exists(const std::string& /*path*/) const override { return false; }
    FileResult createEmpty(const std::string& /*path*/) override {
        return {std::make_error_code(std::errc::read_only_file_system), {}};
    }
    std::unique_ptr<AppendFile> openForAppend(const std::string& /*path*/,
                                              std::error_code& error) override {
        error = std::make_error_code(std::errc::no_such_file_or_directory);
        return nullptr;
    }
};

// Where the daily log goes unless a folder is named: `executableDir` while this process may
// create files in it (a copied or unpacked program keeps its logs with it), otherwise the
// folder Pemvora in `documentsDir` (which need not exist yet).
std::string defaultLogDirectory(const std::string& executableDir, const std::string& documentsDir);

// Makes `dir` ready to hold the daily log: creates it (and its parents) when missing. Returns
// the empty text, or why it cannot serve, for a user to read ("is a file, not a folder").
std::string prepareLogDirectory(const std::string& dir);

}  // namespace pemvora::platform

template <>
struct std::is_error_code_enum<pemvora::platform::FileFault> : std::true_type {};
