/*
 * Finds the user's settings file and turns it into the run plan of the window. The file is read
 * whole, parsed as INI text and handed to windowRunPlan with the password variable and the host
 * name. A file that cannot be read or parsed adds a warning and gives a default plan; a missing
 * one gives the same plan silently.
 */
#include "app/win32/user_settings.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "platform/ini_text.h"
#include "platform/win32/wide_text.h"

// SHGetKnownFolderPath and the known folders' identifiers live in shell32.
#include <knownfolders.h>
#include <shlobj.h>

namespace pemvora::app::win32 {
namespace {

std::string hostName() {
    std::wstring name(256, L'\0');
    auto size = static_cast<DWORD>(name.size());
    if (::GetComputerNameExW(ComputerNameDnsHostname, name.data(), &size) == FALSE) {
        return "windows";
    }
    // On success size counts the characters without the terminating null: for "meter" it is 5, and
    // the other 251 are cut off.
    name.resize(size);
    return platform::win32::narrow(name);
}

}  // namespace

std::filesystem::path userSettingsPath() {
    PWSTR folder = nullptr;
    std::filesystem::path path;
    // The shell's string has to be freed whether or not the call succeeded; CoTaskMemFree accepts
    // null.
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder))) {
        path = std::filesystem::path(folder) / L"pemvora" / L"pemvora.conf";
    }
    ::CoTaskMemFree(folder);
    return path;
}

RunPlan planFromSettingsFile(const std::filesystem::path& path,
                             std::vector<std::string>& warnings) {
    const std::string shown = platform::win32::narrow(path.wstring());
    std::error_code error;
    // With an error_code, exists() does not throw, and a failed query counts as a missing file.
    if (path.empty() || !std::filesystem::exists(path, error)) {
        return {};
    }
    std::FILE* file = ::_wfopen(path.c_str(), L"rb");
    if (file == nullptr) {
        warnings.push_back(shown + " cannot be read; starting without it");
        return {};
    }
    std::string text;
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file)) {
        text.append(buffer, n);
    }
    // fread returns 0 both at the end and on an error; only ferror tells a cut-off text from a
    // whole one.
    const bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) {
        warnings.push_back(shown + " cannot be read; starting without it");
        return {};
    }
    std::string problem;
    const auto settings = platform::parseIniText(text, problem);
    if (!problem.empty()) {
        warnings.push_back(shown + " does not parse as an INI file (" + problem +
                           "); starting without it");
        return {};
    }
    RunPlan plan = windowRunPlan(windowSettingsFrom(*settings), std::getenv(kPasswordVariable),
                                 hostName(), warnings);
    // The section is tested as well, so that one which yielded no publishing still gets the
    // warning.
    if (plan.publishing || settings->hasSection("mqtt")) {
        plan.publishing.reset();
        plan.publishingProblem.clear();
        warnings.emplace_back(
            "the [mqtt] section is left out: this Windows build does not "
            "publish to a broker yet");
    }
    return plan;
}

}  // namespace pemvora::app::win32
