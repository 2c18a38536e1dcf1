#include <windows.h>

#include <string>

#include "platform/port_resolution.h"
#include "platform/win32/known_folders.h"
#include "platform/win32/wide_text.h"

// The known folders' identifiers and SHGetKnownFolderPath live in shell32.
#include <knownfolders.h>
#include <shlobj.h>

namespace pemvora::platform {

namespace fs = std::filesystem;

fs::path executableDirectory() {
    // The path may be longer than MAX_PATH: grow the buffer until the whole path fits (a cut
    // path comes back filling the buffer exactly).
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return fs::path(buffer).parent_path();
        }
        if (buffer.size() >= 32768) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}

fs::path userPortDirectory() {
    return {};
}

bool isPrivateUserDirectory(const fs::path& /*dir*/) {
    return false;
}

namespace win32 {

fs::path documentsDirectory() {
    PWSTR path = nullptr;
    fs::path documents;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_DEFAULT, nullptr, &path))) {
        documents = fs::path(path);
    }
    ::CoTaskMemFree(path);  // also when the call failed, as its documentation asks
    return documents;
}

}  // namespace win32

}  // namespace pemvora::platform
