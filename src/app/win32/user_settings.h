#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/run_plan.h"

namespace pemvora::app::win32 {

// The user's settings file: %APPDATA%\pemvora\pemvora.conf (the roaming application data
// folder); empty when Windows does not say where that is.
std::filesystem::path userSettingsPath();

// The window's run from the settings file at `path`, read once, as on Linux: reconnecting when
// its [port] section says reconnect=true. A missing file is no settings; a file that cannot be
// read or does not parse is said once in `warnings` and left out whole. Publishing is not built
// for Windows: an [mqtt] section is said so in `warnings` and left out.
RunPlan planFromSettingsFile(const std::filesystem::path& path, std::vector<std::string>& warnings);

}  // namespace pemvora::app::win32
