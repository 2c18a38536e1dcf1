#include "platform/testing/fake_files.h"

#include <utility>

namespace pemvora::testing {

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
        entry_->open = true;
        ++*openCount_;
    }
    ~FakeAppendFile() override { close(); }

    [[nodiscard]] bool isEmpty() const override { return entry_ && entry_->bytes.empty(); }

    bool writeLine(std::string_view bytes) override {
        if (!entry_) {
            return false;
        }
        if (*failingWrites_ > 0) {
            --*failingWrites_;
            return false;
        }
        const std::size_t before = entry_->bytes.size();
        std::string line(bytes);
        line += "\r\n";
        std::optional<std::size_t>& free = *freeSpace_;
        if (free && *free < line.size()) {
            // The part that fits lands, then the file is cut back to where it was.
            entry_->bytes += line.substr(0, *free);
            ++*shortWrites_;
            entry_->bytes.resize(before);
            return false;
        }
        entry_->bytes += line;
        if (free) {
            *free -= line.size();
        }
        return true;
    }

    void close() override {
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
    return files_.contains(path);
}

bool FakeFiles::createEmpty(const std::string& path) {
    ++createCalls_;
    if (!directoryWritable_ || files_.contains(path)) {
        return false;
    }
    files_.emplace(path, std::make_shared<Entry>());
    return true;
}

std::unique_ptr<platform::AppendFile> FakeFiles::openForAppend(const std::string& path) {
    ++openCalls_;
    if (beforeOpen) {
        beforeOpen(path);
    }
    const auto found = files_.find(path);
    if (found == files_.end() || found->second->readOnly || found->second->open) {
        return nullptr;
    }
    return std::make_unique<FakeAppendFile>(found->second, freeSpace_, failingWrites_, shortWrites_,
                                            openCount_);
}

void FakeFiles::put(const std::string& path, std::string bytes) {
    auto& entry = files_[path];
    if (!entry) {
        entry = std::make_shared<Entry>();
    }
    entry->bytes = std::move(bytes);
}

void FakeFiles::remove(const std::string& path) {
    files_.erase(path);
}

std::optional<std::string> FakeFiles::bytes(const std::string& path) const {
    const auto found = files_.find(path);
    if (found == files_.end()) {
        return std::nullopt;
    }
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

void FakeFiles::setReadOnly(const std::string& path, bool readOnly) {
    const auto found = files_.find(path);
    if (found != files_.end()) {
        found->second->readOnly = readOnly;
    }
}

}  // namespace pemvora::testing
