#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

namespace pemvora::testing {

// `name` in `folder`, joined as this system joins them: "/opt/pemvora/QUMA2024315.csv", or
// "/opt/pemvora\\QUMA2024315.csv" on Windows.
inline std::string joinPath(const std::string& folder, const std::string& name) {
    return folder + platform::kPathSeparator + name;
}

// An in-memory file system under a test's control. Besides holding files it can refuse to
// create (a directory that cannot be written), refuse to open (a read-only file, a folder of
// the file's name, a file another writer holds), run out of space part-way through a line, fail
// writes outright, and refuse to cut a file back (append-only). Each failure carries the error
// the real one gives. Like the real one it keeps a file open until its AppendFile is closed: a
// second open of that file fails meanwhile, and a file removed while open stays writable
// through the open handle only.
class FakeFiles final : public platform::Files {
public:
    explicit FakeFiles(std::string logDirectory = "/opt/pemvora");

    [[nodiscard]] std::string logDirectory() const override { return logDirectory_; }
    [[nodiscard]] bool exists(const std::string& path) const override;
    platform::FileResult createEmpty(const std::string& path) override;
    std::unique_ptr<platform::AppendFile> openForAppend(const std::string& path,
                                                        std::error_code& error) override;
    // For tests that need no reason.
    std::unique_ptr<platform::AppendFile> openForAppend(const std::string& path) {
        std::error_code ignored;
        return openForAppend(path, ignored);
    }

    // The test's view of the files.
    void put(const std::string& path, std::string bytes);
    void remove(const std::string& path);
    // The bytes of a file; nullopt when there is none of that name.
    [[nodiscard]] std::optional<std::string> bytes(const std::string& path) const;
    [[nodiscard]] std::vector<std::string> paths() const;
    // Files open now, through any AppendFile not yet closed.
    [[nodiscard]] int openCount() const { return *openCount_; }

    // Faults on demand.
    void setDirectoryWritable(bool writable) { directoryWritable_ = writable; }
    // The log folder moved away with every file in it; the next creation makes it again, as
    // the real one does.
    void removeDirectory();
    void setReadOnly(const std::string& path, bool readOnly);
    // A folder of that name: it exists, and opening it fails as a directory does.
    void putDirectory(const std::string& path);
    // The file can be appended to but never cut back.
    void setAppendOnly(const std::string& path, bool appendOnly);
    // Bytes left on the disk; a line that does not fit is written in part (a short write) and
    // then cut back, as AppendFile promises. nullopt: no limit.
    void setFreeSpace(std::optional<std::size_t> bytes) { *freeSpace_ = bytes; }
    // The next `count` writes fail with nothing written.
    void failNextWrites(int count) { *failingWrites_ = count; }
    // Runs at the start of every open with its path, so a test can make the file vanish
    // between the existence check and the open.
    std::function<void(const std::string& path)> beforeOpen;

    // Counts of the calls made, for checks that nothing is retried or held open.
    [[nodiscard]] int createCalls() const { return createCalls_; }
    [[nodiscard]] int openCalls() const { return openCalls_; }
    [[nodiscard]] int shortWrites() const { return *shortWrites_; }

private:
    struct Entry {
        std::string bytes;
        bool readOnly = false;
        bool directory = false;
        bool appendOnly = false;
        bool open = false;
    };

    std::string logDirectory_;
    std::map<std::string, std::shared_ptr<Entry>> files_;
    bool directoryWritable_ = true;
    bool directoryPresent_ = true;
    // Shared with the open files, which may outlive this object's view of them.
    std::shared_ptr<std::optional<std::size_t>> freeSpace_ =
        std::make_shared<std::optional<std::size_t>>();
    std::shared_ptr<int> failingWrites_ = std::make_shared<int>(0);
    std::shared_ptr<int> shortWrites_ = std::make_shared<int>(0);
    std::shared_ptr<int> openCount_ = std::make_shared<int>(0);
    int createCalls_ = 0;
    int openCalls_ = 0;

    friend class FakeAppendFile;
};

}  // namespace pemvora::testing
