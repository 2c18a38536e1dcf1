#pragma once

#include <QString>

namespace pemvora::platform::qt {

// The user's settings file: pemvora/pemvora.conf in the configuration folder
// ($XDG_CONFIG_HOME, or ~/.config). The window reads it with app::readSettingsFile, as the
// Windows window reads its own.
QString userSettingsPath();

}  // namespace pemvora::platform::qt
