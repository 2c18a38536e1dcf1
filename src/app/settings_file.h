#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/run_plan.h"

namespace pemvora::app {

// How many of a settings file's problems are said one by one; the rest are counted in one line.
inline constexpr std::size_t kSaidSettingsProblems = 10;

// What the system the settings are read on adds to them.
struct SettingsSystem {
    const char* environmentPassword = nullptr;  // the value of kPasswordVariable, when set
    std::string hostName;                       // this machine's, for the default id
    bool publishes = true;                      // false: this build has no broker client
};

// The user's settings file read once, for a window: the run it asks for, and what it says to
// the user about the file.
struct SettingsReading {
    RunPlan plan;
    // The file's problems, one line each with the file and line: a key or section the program
    // does not know ("FILE:3: unknown key 'reconect' in [port]"), a value it cannot use, with
    // what the run does without it ("FILE:4: [port] reconnect must be true or false, not
    // 'maybe'; a lost port stays closed"), a file that does not parse ("FILE:2: does not parse
    // as an INI file (no key=value); starting without it") or cannot be read ("FILE is a
    // directory; starting without it"). At most kSaidSettingsProblems of them, and then
    // "... and N more".
    std::vector<std::string> lines;
    // Why the file could not be read at all, for a program that was told to read it: "does
    // not exist", "is a directory", "is not a regular file", "cannot be read"; empty when it
    // was read. A window says nothing of a missing file; `pemvora log --settings` refuses it.
    std::string unusable;
};

// The run that the text of the settings file `file` asks for. A file that does not parse is
// left out whole; a section that does not parse is left out alone, and the others still apply
// (windowRunPlan). Without `publishes`, an [mqtt] section is left out, and said so.
SettingsReading readSettingsText(std::string_view text, const std::string& file,
                                 const SettingsSystem& system);

// The same, from the file at `path` (UTF-8), read once and whole. A missing file is no
// settings and says nothing (but is `unusable`); a folder, a FIFO or a device is never opened.
SettingsReading readSettingsFile(const std::string& path, const SettingsSystem& system);

// What a window that has no console shows of `lines`, the problems of the settings file
// `file`, in one message: the file named once, then each line, "line 3: unknown key ...".
std::string settingsMessage(const std::string& file, const std::vector<std::string>& lines);

}  // namespace pemvora::app
