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

namespace {

// A known folder's path; empty when Windows does not say.
fs::path knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    fs::path folder;
    if (SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path))) {
        folder = fs::path(path);
    }
    ::CoTaskMemFree(path);  // also when the call failed, as its documentation asks
    return folder;
}

// Whether `dir` is `root` or inside it, name by name, ignoring case as Windows does.
bool isUnder(const fs::path& dir, const fs::path& root) {
    if (root.empty()) {
        return false;
    }
    const fs::path inside = dir.lexically_normal();
    auto at = inside.begin();
    for (const fs::path& name : root.lexically_normal()) {
        if (name.empty()) {  // the trailing separator of "C:\Program Files\"
            continue;
        }
        if (at == inside.end() ||
            ::CompareStringOrdinal(at->c_str(), -1, name.c_str(), -1, TRUE) != CSTR_EQUAL) {
            return false;
        }
        ++at;
    }
    return true;
}

}  // namespace

fs::path portableDirectory() {
    fs::path dir = executableDirectory();
    for (REFKNOWNFOLDERID programs : {FOLDERID_ProgramFiles, FOLDERID_ProgramFilesX86}) {
        if (isUnder(dir, knownFolder(programs))) {
            return {};
        }
    }
    return dir;
}

fs::path userPortDirectory() {
    return {};
}

bool isPrivateUserDirectory(const fs::path& /*dir*/) {
    return false;
}

namespace win32 {

fs::path documentsDirectory() {
    return knownFolder(FOLDERID_Documents);
}

}  // namespace win32

}  // namespace pemvora::platform
