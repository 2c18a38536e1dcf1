#pragma once

#include <string>

#include "platform/settings.h"

namespace pemvora::meter {

// How the window keeps its port, as the user set it in the [port] section of the settings file.
struct PortOptions {
    bool reconnect = false;  // try a failed or lost port again every 2 s (PortReconnect)
};

// The [port] section of the settings: reconnect (true or false, off when not set). Other keys
// are left for later. Without the section, or with a value that does not parse, the options
// are the defaults; in the latter case `problem` says what is wrong, otherwise it is emptied.
PortOptions portOptionsFromSettings(const platform::Settings& settings, std::string& problem);

}  // namespace pemvora::meter
