/*
 * Finds the user's settings file, turns it into a run plan and reports what was wrong with it. The
 * path feeds the reading, which collects warnings in the caller's vector; path and warnings then
 * go to the reporting step, which needs a window to own its box. An empty path stands for no
 * settings folder and yields a default plan without warnings.
 */
#include "app/win32/user_settings.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/settings_file.h"
#include "platform/win32/wide_text.h"

// SHGetKnownFolderPath and the known folders' identifiers live in shell32.
#include <knownfolders.h>
#include <shlobj.h>

namespace pemvora::app::win32 {
namespace {

constexpr const wchar_t* kTitle = L"pemvora-meter";

std::string hostName() {
    std::wstring name(256, L'\0');
    auto size = static_cast<DWORD>(name.size());
    if (::GetComputerNameExW(ComputerNameDnsHostname, name.data(), &size) == FALSE) {
        return "windows";
    }
    // On success size holds the length without the terminating null: for "pc1" it is 3, and the
    // 256-character buffer shrinks to that.
    name.resize(size);
    return platform::win32::narrow(name);
}

// A message box's text with Windows' line ends.
std::wstring boxText(const std::string& text) {
    // Expects bare \n: "a\nb" becomes "a\r\nb", while a \r already there would be doubled.
    std::wstring wide;
    for (const wchar_t c : platform::win32::widen(text)) {
        if (c == L'\n') {
            wide += L'\r';
        }
        wide += c;
    }
    return wide;
}

// Appends the box's title and text to the file named by kMessageBoxFileVariable; false when
// the variable is not set.
bool recordBox(const std::wstring& text) {
    const wchar_t* file = ::_wgetenv(kMessageBoxFileVariable);
    // A variable set to an empty value counts as not set, so the box is shown.
    if (file == nullptr || *file == L'\0') {
        return false;
    }
    if (std::FILE* out = ::_wfopen(file, L"ab")) {
        const std::string bytes =
            platform::win32::narrow(std::wstring(kTitle) + L"\r\n" + text + L"\r\n");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    return true;
}

}  // namespace

std::filesystem::path userSettingsPath() {
    PWSTR folder = nullptr;
    std::filesystem::path path;
    // On failure the path stays empty; the folder string is released either way, as CoTaskMemFree
    // accepts null.
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder))) {
        path = std::filesystem::path(folder) / L"pemvora" / L"pemvora.conf";
    }
    ::CoTaskMemFree(folder);
    return path;
}

RunPlan planFromSettingsFile(const std::filesystem::path& path,
                             std::vector<std::string>& warnings) {
    if (path.empty()) {
        return {};
    }
    SettingsReading reading = readSettingsFile(platform::win32::narrow(path.wstring()),
                                               {std::getenv(kPasswordVariable), hostName(), false});
    warnings.insert(warnings.end(), reading.lines.begin(), reading.lines.end());
    return std::move(reading.plan);
}

void showSettingsProblems(HWND owner, const std::filesystem::path& path,
                          const std::vector<std::string>& warnings, bool inBox) {
    if (warnings.empty()) {
        return;
    }
    for (const std::string& warning : warnings) {
        std::fprintf(stderr, "pemvora-meter: %s\n", warning.c_str());
    }
    // Flushed first because MessageBoxW blocks until the user answers.
    std::fflush(stderr);
    if (!inBox) {
        return;
    }
    const std::wstring text =
        boxText(settingsMessage(platform::win32::narrow(path.wstring()), warnings));
    if (!recordBox(text)) {
        ::MessageBoxW(owner, text.c_str(), kTitle, MB_OK | MB_ICONWARNING);
    }
}

}  // namespace pemvora::app::win32
