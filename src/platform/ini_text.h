#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings.h"

namespace pemvora::platform {

// One section header or key of an INI settings file, where it stands.
struct SettingLine {
    int line = 0;         // from 1
    std::string section;  // "" before the first header
    std::string key;      // empty for the header line itself
};

// The text of an INI settings file, read as QSettings reads it.
struct IniText {
    // Its values; empty when a line does not parse.
    std::unique_ptr<MemorySettings> settings = std::make_unique<MemorySettings>();
    // Every header and key that stands on a line of its own, in order, also when another line
    // does not parse.
    std::vector<SettingLine> lines;
    // The first line that does not parse, from 1, and why ("a section it does not close");
    // 0 and empty when every line parses.
    int problemLine = 0;
    std::string problem;
};

// Reads the text of an INI settings file as QSettings writes and reads it, for a system without
// Qt. Its lines end in LF, CR LF or CR; each is a [section] line ("General" is the top level,
// section ""; what follows the ']' is ignored), a key=value line (one of an empty key sets
// nothing), a blank line or a comment line, which starts with ';'. A '#' starts no comment, as
// for QSettings: "# a=1" is the key "# a", and a '#' line without '=' does not parse. A value is
// trimmed; an unquoted one ends at a ';' and its comma-separated parts are joined by ", ", as
// QSettings hands back a list; a quoted one keeps its spaces, commas and semicolons and knows
// \", \\, \n and \t. A line that is none of these, or a section without its ']', does not parse:
// the settings are then empty.
IniText readIniText(std::string_view text);

// The settings of readIniText; `problem` says "line N: why" when a line does not parse, and is
// emptied otherwise.
std::unique_ptr<MemorySettings> parseIniText(std::string_view text, std::string& problem);

}  // namespace pemvora::platform
