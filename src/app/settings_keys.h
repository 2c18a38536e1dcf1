#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ini_text.h"

namespace pemvora::app {

// A key of the settings file that the program reads.
struct KnownSetting {
    std::string_view section;
    std::string_view key;
};

// Every key the window reads from ~/.config/pemvora/pemvora.conf, section by section; the
// commented example of the package lists the same. A new key is one more row here (and in the
// example): the unknown-key reports and their test follow.
inline constexpr KnownSetting kKnownSettings[] = {
    {"port", "reconnect"},
    {"mqtt", "url"},
    {"mqtt", "id"},
    {"mqtt", "discovery"},
    {"mqtt", "discovery-prefix"},
    {"mqtt", "password-file"},
    {"mqtt", "cafile"},
    {"test", "start-when"},
    {"test", "stop-when"},
    {"test", "resume"},
};

// The sections whose keys the user names: [alarm], one key a rule.
inline constexpr std::string_view kNamedKeySections[] = {"alarm"};

// What the settings file `file` holds that the program does not know, one line each, with its
// place: "pemvora.conf:7: unknown key 'reconect' in [port]", "pemvora.conf:9: unknown section
// [serial]" (its keys not named again), "pemvora.conf:1: unknown key 'x' outside any section".
std::vector<std::string> unknownSettings(const std::vector<platform::SettingLine>& lines,
                                         const std::string& file);

// A section's problem as the settings' readers say it ("[port] reconnect must be true or
// false, not 'maybe'"), placed: "FILE:LINE: [port] ...". The line is the one of the section's
// key that the problem names, else the section's header; without either, "FILE: ...".
std::string placedProblem(const std::string& problem,
                          const std::vector<platform::SettingLine>& lines, const std::string& file);

// The same for a problem of `section` that does not name it ("the password file ... cannot be
// used", of [mqtt]).
std::string placedProblemIn(const std::string& section, const std::string& problem,
                            const std::vector<platform::SettingLine>& lines,
                            const std::string& file);

}  // namespace pemvora::app
