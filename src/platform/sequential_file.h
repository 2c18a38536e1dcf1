#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

namespace pemvora::platform {

// A file read once from its start to its end. Paths are UTF-8 on Windows.
class SequentialFile {
public:
    // Opens `path` for reading, without waiting; error() says why it did not open. Only a
    // regular file opens: a folder's error is std::errc::is_a_directory, anything else's (a
    // FIFO, a device) FileFault::NotARegularFile.
    explicit SequentialFile(const std::string& path);
    ~SequentialFile();
    SequentialFile(const SequentialFile&) = delete;
    SequentialFile& operator=(const SequentialFile&) = delete;

    // Why the file did not open, or why the last read failed.
    [[nodiscard]] std::error_code error() const { return error_; }

    // Reads the next bytes, at most `size`, into `data`: 0 at the end, and 0 after a failure,
    // which error() then names.
    std::size_t read(char* data, std::size_t size);

private:
    std::intptr_t handle_ = -1;  // a descriptor, or a Windows HANDLE
    std::error_code error_;
};

}  // namespace pemvora::platform
