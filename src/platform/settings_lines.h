#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pemvora::platform {

// One section header or key of an INI settings file, where it stands.
struct SettingLine {
    int line = 0;         // from 1
    std::string section;  // "" before the first header
    std::string key;      // empty for the header line itself
};

// The headers and keys of an INI file's text, in order, as QSettings reads them: "[name]"
// starts a section, "key=value" sets a key (spaces around the key ignored), a line starting
// with ';' or '#' is a comment, blank lines are nothing. Lines that are none of these are left
// out: reading the file says what does not parse.
std::vector<SettingLine> settingLines(std::string_view text);

}  // namespace pemvora::platform
