#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/run_plan.h"

namespace pemvora::app::win32 {

// The user's settings file: %APPDATA%\pemvora\pemvora.conf (the roaming application data
// folder); empty when Windows does not say where that is.
std::filesystem::path userSettingsPath();

// The window's run from the settings file at `path`, read once by app::readSettingsFile, as on
// Linux: reconnecting when its [port] section says reconnect=true. Its problems go into
// `warnings`, one line each with the file and line. Publishing is not built for Windows: an
// [mqtt] section is said so and left out.
RunPlan planFromSettingsFile(const std::filesystem::path& path, std::vector<std::string>& warnings);

// The environment variable that, when it names a file, has each message box's title and text
// appended to it instead of shown (for tests, which cannot click a box away).
inline constexpr const wchar_t* kMessageBoxFileVariable = L"PEMVORA_MESSAGE_BOX_FILE";

// Says the settings file's problems `warnings` to the user: each on standard error, and with
// `inBox`, as a windowed program has no console, in a warning box owned by `owner` (or none)
// that waits for the user to close it. Nothing when there are none.
void showSettingsProblems(HWND owner, const std::filesystem::path& path,
                          const std::vector<std::string>& warnings, bool inBox);

}  // namespace pemvora::app::win32
