#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace pemvora::platform {

// Joins a directory and a file name.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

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

    // Appends `bytes` and CR LF in one write, whole or not at all: after a short write (a full
    // disk) the file is cut back to its length before the call. False when nothing was added.
    virtual bool writeLine(std::string_view bytes) = 0;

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
    virtual bool createEmpty(const std::string& path) = 0;

    // Opens an existing file for appending (never creates one) and takes its write lock. Null
    // when the file is missing, not writable, or locked by another writer.
    virtual std::unique_ptr<AppendFile> openForAppend(const std::string& path) = 0;
};

// The files of this system, the daily log in `logDirectory`.
class PosixFiles final : public Files {
public:
    explicit PosixFiles(std::string logDirectory) : logDirectory_(std::move(logDirectory)) {}

    void setLogDirectory(std::string logDirectory) { logDirectory_ = std::move(logDirectory); }

    [[nodiscard]] std::string logDirectory() const override { return logDirectory_; }
    [[nodiscard]] bool exists(const std::string& path) const override;
    bool createEmpty(const std::string& path) override;
    std::unique_ptr<AppendFile> openForAppend(const std::string& path) override;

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
    bool createEmpty(const std::string& /*path*/) override { return false; }
    std::unique_ptr<AppendFile> openForAppend(const std::string& /*path*/) override {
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
