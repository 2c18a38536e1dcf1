#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/settings.h"

namespace pemvora::platform {

// Reads the text of an INI settings file as QSettings writes and reads it, for a system without
// Qt: [section] lines ("General" is the top level, section ""), key=value lines, blank lines
// and comment lines (;; a # line is no comment, as for QSettings). A value is trimmed; an unquoted
// one ends at a ';' and its comma-separated parts are joined by ", ", as QSettings hands back a
// list; a quoted one keeps its spaces, commas and semicolons and knows \", \\, \n and \t. A line
// that is none of these, or a section without its ']', does not parse: the result is then empty
// settings and `problem` says which line; otherwise `problem` is emptied.
std::unique_ptr<MemorySettings> parseIniText(std::string_view text, std::string& problem);

}  // namespace pemvora::platform
