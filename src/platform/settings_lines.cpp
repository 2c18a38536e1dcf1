/*
 * Walks the text once, line by line, carrying the current section along, and records where headers
 * and keys stand; values are not kept.
 */
#include "platform/settings_lines.h"

namespace pemvora::platform {
namespace {

std::string_view trimmed(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string_view::npos) {
        return {};
    }
    return text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
}

}  // namespace

std::vector<SettingLine> settingLines(std::string_view text) {
    std::vector<SettingLine> lines;
    std::string section;
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        // Without a final LF the rest is taken whole: npos + 1 would wrap to 0, remove nothing and
        // loop forever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Counted before blank lines and comments are skipped, so that the numbers match the
        // file's.
        ++number;
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }
        // A lone "[" fails the second test, so the line has at least 2 characters and size() - 2
        // cannot wrap.
        if (line.front() == '[' && line.back() == ']') {
            section = std::string(trimmed(line.substr(1, line.size() - 2)));
            lines.push_back({number, section, {}});
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos && equals > 0) {
            lines.push_back({number, section, std::string(trimmed(line.substr(0, equals)))});
        }
    }
    return lines;
}

}  // namespace pemvora::platform
