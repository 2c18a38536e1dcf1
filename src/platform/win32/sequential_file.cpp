/*
 * Reads a disk file front to back in blocks. The constructor stores the handle only after every
 * check has passed; otherwise it leaves the reason in error_, and read() and the destructor test
 * handle_ against -1.
 */
#include "platform/sequential_file.h"

#include <windows.h>

#include "platform/files.h"
#include "platform/win32/wide_text.h"

namespace pemvora::platform {

namespace {

HANDLE handleOf(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);  // NOLINT(performance-no-int-to-ptr)
}

}  // namespace

SequentialFile::SequentialFile(const std::string& path) {
    const std::wstring wide = win32::widen(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    // CreateFileW would refuse a folder with a mere access-denied error, so it is recognised
    // beforehand.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error_ = std::make_error_code(std::errc::is_a_directory);
        return;
    }
    // Shared for writing too: the monitor may be appending to the log being read.
    const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error_ = win32::lastWindowsError();
        return;
    }
    // Devices and pipes can be opened by name too. The destructor would not close this handle,
    // since handle_ is not set yet.
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        error_ = FileFault::NotARegularFile;
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
}

SequentialFile::~SequentialFile() {
    if (handle_ != -1) {
        ::CloseHandle(handleOf(handle_));
    }
}

std::size_t SequentialFile::read(char* data, std::size_t size) {
    if (handle_ == -1) {
        return 0;
    }
    DWORD got = 0;
    // ReadFile counts in a DWORD: uncapped, a 64-bit size of 0x100000000 would be cast to 0.
    const DWORD wanted = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    if (::ReadFile(handleOf(handle_), data, wanted, &got, nullptr) == 0) {
        // The end of the file also returns 0; error_ tells a failure apart.
        error_ = win32::lastWindowsError();
        return 0;
    }
    return got;
}

}  // namespace pemvora::platform
