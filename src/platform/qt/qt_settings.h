#pragma once

#include <QString>
#include <memory>
#include <string>

#include "platform/settings.h"

namespace pemvora::platform::qt {

// The user's settings file: pemvora/pemvora.conf in the configuration folder
// ($XDG_CONFIG_HOME, or ~/.config).
QString userSettingsPath();

// Reads an INI file (QSettings' INI format, UTF-8) once, whole. A missing file gives empty
// settings. A file that cannot be read or does not parse gives empty settings too, and
// `problem` says so; otherwise `problem` is emptied. Top-level keys are in section "".
std::unique_ptr<MemorySettings> readSettingsFile(const QString& path, std::string& problem);

}  // namespace pemvora::platform::qt
