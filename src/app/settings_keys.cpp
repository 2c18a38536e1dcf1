/*
 * Checks the entries of a settings file against the table of known settings and gives each problem
 * its place in the file. unknownSettings walks the entries once and reports sections and keys that
 * the table lacks. placedProblem takes the section out of a message's leading brackets and passes
 * it to placedProblemIn, which searches the entries for the key the message speaks of.
 */
#include "app/settings_keys.h"

#include <algorithm>
#include <cctype>

#include "platform/number_text.h"

namespace pemvora::app {
namespace {

bool namedKeySection(std::string_view section) {
    return std::find(std::begin(kNamedKeySections), std::end(kNamedKeySections), section) !=
           std::end(kNamedKeySections);
}

bool knownSection(std::string_view section) {
    // A section is known through having at least one row in the table, so a new row is enough to
    // introduce one.
    return namedKeySection(section) ||
           std::any_of(std::begin(kKnownSettings), std::end(kKnownSettings),
                       [section](const KnownSetting& known) { return known.section == section; });
}

bool knownKey(std::string_view section, std::string_view key) {
    // In a section whose keys the user names, every key passes here; whether it is a usable name
    // is checked elsewhere.
    return namedKeySection(section) ||
           std::any_of(std::begin(kKnownSettings), std::end(kKnownSettings),
                       [&](const KnownSetting& known) {
                           return known.section == section && known.key == key;
                       });
}

std::string lower(std::string_view text) {
    std::string result(text);
    // The character goes through unsigned char because std::tolower is undefined for negative
    // values, which bytes outside ASCII may be.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::string place(const std::string& file, int line) {
    return file + ":" + platform::intToText(line) + ": ";
}

}  // namespace

std::vector<std::string> unknownSettings(const std::vector<platform::SettingLine>& lines,
                                         const std::string& file) {
    std::vector<std::string> notes;
    for (const platform::SettingLine& line : lines) {
        // QSettings keeps the keys before any header in its section "General".
        const bool top = line.section.empty() || line.section == "General";
        if (line.key.empty()) {
            if (!top && !knownSection(line.section)) {
                notes.push_back(place(file, line.line) + "unknown section [" + line.section + "]");
            }
        } else if (top) {
            notes.push_back(place(file, line.line) + "unknown key '" + line.key +
                            "' outside any section");
        } else if (knownSection(line.section) && !knownKey(line.section, line.key)) {
            // Keys in an unknown section fall through without a note, since its header has already
            // been reported.
            notes.push_back(place(file, line.line) + "unknown key '" + line.key + "' in [" +
                            line.section + "]");
        }
    }
    return notes;
}

std::string placedProblem(const std::string& problem,
                          const std::vector<platform::SettingLine>& lines,
                          const std::string& file) {
    const std::size_t close = problem.find(']');
    if (problem.empty() || problem.front() != '[' || close == std::string::npos) {
        return file + ": " + problem;
    }
    // For "[port] reconnect ..." the bracket closes at 5, and the four characters from 1 on give
    // "port".
    return placedProblemIn(problem.substr(1, close - 1), problem, lines, file);
}

std::string placedProblemIn(const std::string& section, const std::string& problem,
                            const std::vector<platform::SettingLine>& lines,
                            const std::string& file) {
    // The key the problem names: the longest of the section's keys set in the file whose name
    // (its dashes as spaces, in any case) the text holds: "the discovery prefix 'a+'" names
    // discovery-prefix, "'ftp://x' is not a broker URL" names url.
    const std::string prefix = "[" + section + "]";
    // The leading "[section]" is cut off so that the section's own name cannot be mistaken for a
    // key.
    const std::string text =
        lower(problem.starts_with(prefix) ? problem.substr(prefix.size()) : problem);
    int line = 0;
    std::size_t longest = 0;
    for (const platform::SettingLine& entry : lines) {
        if (entry.section != section) {
            continue;
        }
        if (entry.key.empty()) {
            // The first header is the fallback. It leaves longest at 0, so any key that is named
            // still replaces it, while a later header of the same section changes nothing.
            line = line == 0 ? entry.line : line;
            continue;
        }
        std::string name = lower(entry.key);
        std::replace(name.begin(), name.end(), '-', ' ');
        const bool named = text.find(name) != std::string::npos ||
                           text.find(lower(entry.key)) != std::string::npos;
        // The longest match wins whatever the order in the file: "discovery prefix" with 16
        // characters beats "discovery" with 9, though the text holds both. Between equal lengths,
        // as with a repeated key, the earlier line stays.
        if (named && name.size() > longest) {
            longest = name.size();
            line = entry.line;
        }
    }
    return line == 0 ? file + ": " + problem : place(file, line) + problem;
}

}  // namespace pemvora::app
