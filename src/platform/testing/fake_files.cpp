/*
 * Simulates a folder of files in memory. The map holds each path's entry by shared pointer and an
 * opened handle shares that entry, so a write shows at once in a lookup by path, and the handle
 * goes on working after the path is erased. Free space, pending failures and the counts of short
 * writes and open files are shared in the same way, so a fault set later also reaches handles
 * already open.
 */
#include "platform/testing/fake_files.h"

#include <utility>

namespace pemvora::testing {

// The handle that openForAppend gives out. Holding entry_ is what makes it open; after close the
// pointer is null, and writes are refused.
class FakeAppendFile final : public platform::AppendFile {
public:
    FakeAppendFile(std::shared_ptr<FakeFiles::Entry> entry,
                   std::shared_ptr<std::optional<std::size_t>> freeSpace,
                   std::shared_ptr<int> failingWrites, std::shared_ptr<int> shortWrites,
                   std::shared_ptr<int> openCount)
        : entry_(std::move(entry)),
          freeSpace_(std::move(freeSpace)),
          failingWrites_(std::move(failingWrites)),
          shortWrites_(std::move(shortWrites)),
          openCount_(std::move(openCount)) {
        // The mark sits on the entry, not on the path: after a remove and a new put, the path can
        // be opened again while the old handle still lives.
        entry_->open = true;
        ++*openCount_;
    }
    ~FakeAppendFile() override { close(); }

    [[nodiscard]] bool isEmpty() const override { return entry_ && entry_->bytes.empty(); }

    platform::FileResult writeLine(std::string_view bytes) override {
        if (!entry_) {
            return {std::make_error_code(std::errc::bad_file_descriptor), {}};
        }
        // Comes before the space check, so a demanded failure uses up no space and does not count
        // as a short write.
        if (*failingWrites_ > 0) {
            --*failingWrites_;
            return {std::make_error_code(std::errc::io_error), {}};
        }
        // Taken before any line end for a torn part is added, so that cutting back removes that
        // line end too.
        const std::size_t before = entry_->bytes.size();
        // A torn part left by a refused cut-back gets its line end first, as on a real file.
        std::string line = before > 0 && !entry_->bytes.ends_with("\r\n") ? "\r\n" : "";
        line += bytes;
        line += "\r\n";
        std::optional<std::size_t>& free = *freeSpace_;
        // The line end counts as well: "abc" needs 5 bytes in a file without a torn part. With 5
        // free it fits and leaves 0; with 3 free only "abc" lands.
        if (free && *free < line.size()) {
            // The part that fits lands, then the file is cut back to where it was, unless it
            // is append-only.
            entry_->bytes += line.substr(0, *free);
            ++*shortWrites_;
            platform::FileResult result{std::make_error_code(std::errc::no_space_on_device), {}};
            // With no space free nothing has landed, so even an append-only file has nothing to
            // cut back. A part that stays uses up the space, while one that is cut back leaves the
            // free count as it was.
            if (*free > 0 && entry_->appendOnly) {
                result.cutBackError = std::make_error_code(std::errc::operation_not_permitted);
                *free = 0;
            } else {
                entry_->bytes.resize(before);
            }
            return result;
        }
        entry_->bytes += line;
        if (free) {
            *free -= line.size();
        }
        return {};
    }

    void close() override {
        // Lets close run twice, as when the destructor follows an explicit close, with the count
        // lowered only once.
        if (entry_) {
            entry_->open = false;
            --*openCount_;
            entry_.reset();
        }
    }

private:
    std::shared_ptr<FakeFiles::Entry> entry_;
    std::shared_ptr<std::optional<std::size_t>> freeSpace_;
    std::shared_ptr<int> failingWrites_;
    std::shared_ptr<int> shortWrites_;
    std::shared_ptr<int> openCount_;
};

FakeFiles::FakeFiles(std::string logDirectory) : logDirectory_(std::move(logDirectory)) {}

bool FakeFiles::exists(const std::string& path) const {
    // The log folder has no entry in files_, so a flag stands for it; folders made by putDirectory
    // are found as entries.
    return path == logDirectory_ ? directoryPresent_ : files_.contains(path);
}

void FakeFiles::removeDirectory() {
    // The separator ends the prefix, so a neighbour such as "/opt/pemvora2/a" is kept when the
    // folder is "/opt/pemvora".
    std::erase_if(files_, [this](const auto& entry) {
        return entry.first.starts_with(logDirectory_ + platform::kPathSeparator);
    });
    directoryPresent_ = false;
}

platform::FileResult FakeFiles::createEmpty(const std::string& path) {
    ++createCalls_;
    // A name already taken is reported even when the folder cannot be written; refused calls are
    // counted too.
    if (files_.contains(path)) {
        return {std::make_error_code(std::errc::file_exists), {}};
    }
    if (!directoryWritable_) {
        return {std::make_error_code(std::errc::permission_denied), {}};
    }
    files_.emplace(path, std::make_shared<Entry>());
    directoryPresent_ = true;
    return {};
}

std::unique_ptr<platform::AppendFile> FakeFiles::openForAppend(const std::string& path,
                                                               std::error_code& error) {
    ++openCalls_;
    error.clear();
    // Runs before the lookup, so whatever the hook removes or puts decides the result of this
    // open.
    if (beforeOpen) {
        beforeOpen(path);
    }
    const auto found = files_.find(path);
    if (found == files_.end()) {
        error = std::make_error_code(std::errc::no_such_file_or_directory);
    } else if (found->second->directory) {
        error = std::make_error_code(std::errc::is_a_directory);
    } else if (found->second->readOnly) {
        error = std::make_error_code(std::errc::permission_denied);
    } else if (found->second->open) {
        error = platform::FileFault::Locked;
    }
    if (error) {
        return nullptr;
    }
    return std::make_unique<FakeAppendFile>(found->second, freeSpace_, failingWrites_, shortWrites_,
                                            openCount_);
}

void FakeFiles::put(const std::string& path, std::string bytes) {
    // An entry already there is reused, so an open handle sees the new bytes, and the read-only,
    // append-only and open marks stay.
    auto& entry = files_[path];
    if (!entry) {
        entry = std::make_shared<Entry>();
    }
    entry->bytes = std::move(bytes);
    entry->directory = false;
}

void FakeFiles::remove(const std::string& path) {
    files_.erase(path);
}

std::optional<std::string> FakeFiles::bytes(const std::string& path) const {
    const auto found = files_.find(path);
    if (found == files_.end()) {
        return std::nullopt;
    }
    // A folder made by putDirectory gives an empty text here, not nullopt.
    return found->second->bytes;
}

std::vector<std::string> FakeFiles::paths() const {
    std::vector<std::string> names;
    names.reserve(files_.size());
    for (const auto& entry : files_) {
        names.push_back(entry.first);
    }
    return names;
}

void FakeFiles::putDirectory(const std::string& path) {
    auto& entry = files_[path];
    // A fresh entry, not a change to the old one, which an open handle may still be writing to.
    entry = std::make_shared<Entry>();
    entry->directory = true;
}

void FakeFiles::setAppendOnly(const std::string& path, bool appendOnly) {
    // An unknown path is ignored, so the file has to exist before it is marked.
    const auto found = files_.find(path);
    if (found != files_.end()) {
        found->second->appendOnly = appendOnly;
    }
}

void FakeFiles::setReadOnly(const std::string& path, bool readOnly) {
    const auto found = files_.find(path);
    if (found != files_.end()) {
        found->second->readOnly = readOnly;
    }
}

}  // namespace pemvora::testing
