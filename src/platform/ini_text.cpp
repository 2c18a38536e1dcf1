/*
 * Turns INI text into MemorySettings in one pass over its lines. Each line is trimmed, then
 * skipped as blank or comment, taken as a section header, or split into key and value. The current
 * section carries over from line to line, so a key lands under the last header above it. The first
 * line that does not parse ends the pass and throws away what was read before it.
 */
#include "platform/ini_text.h"

#include <vector>

namespace pemvora::platform {
namespace {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    // Only the end loses '\r' as well, so a key=value line of CR LF text carries no carriage
    // return into its value.
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The quoted string at the start of `text` (which opens with '"'), unescaped; `end` is set past
// its closing quote. False when it does not close.
bool quoted(std::string_view text, std::string& out, std::size_t& end) {
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            end = i + 1;
            return true;
        }
        // The character after a backslash is consumed here, so an escaped quote cannot close the
        // string: "a\"b" gives a"b.
        if (c == '\\' && i + 1 < text.size()) {
            const char next = text[++i];
            out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
            continue;
        }
        out += c;
    }
    return false;
}

// A value as QSettings reads it back: parts split at commas outside quotes, each trimmed and
// unquoted, joined by ", "; an unquoted ';' starts a comment.
bool valueOf(std::string_view text, std::string& value) {
    std::vector<std::string> parts;
    std::string part;
    bool partQuoted = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == ';') {
            break;
        }
        if (c == ',') {
            // Spaces inside quotes belong to the value, so only an unquoted part is trimmed.
            parts.push_back(partQuoted ? part : std::string(trimmed(part)));
            part.clear();
            partQuoted = false;
            ++i;
            continue;
        }
        // A quote opens a quoted string only while the part is still blank; in 5" it is an
        // ordinary character.
        if (c == '"' && std::string_view(trimmed(part)).empty()) {
            std::string inside;
            std::size_t end = 0;
            if (!quoted(text.substr(i), inside, end)) {
                return false;
            }
            part = inside;
            partQuoted = true;
            i += end;
            continue;
        }
        part += c;
        ++i;
    }
    // No comma follows the last part, so it is added here; an empty value thus yields one empty
    // part.
    parts.push_back(partQuoted ? part : std::string(trimmed(part)));
    value.clear();
    for (std::size_t k = 0; k < parts.size(); ++k) {
        value += (k == 0 ? "" : ", ") + parts[k];
    }
    return true;
}

}  // namespace

std::unique_ptr<MemorySettings> parseIniText(std::string_view text, std::string& problem) {
    problem.clear();
    auto settings = std::make_unique<MemorySettings>();
    std::string section;
    int number = 0;
    std::size_t start = 0;
    // The last line sets start to size + 1, which ends the loop; a final newline merely adds one
    // blank line.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        // Counted before any line is skipped, so that the number in a problem matches the line in
        // the file.
        ++number;
        const std::string_view line = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            if (line.back() != ']') {
                problem = "line " + std::to_string(number) + " opens a section it does not close";
                return std::make_unique<MemorySettings>();
            }
            section = std::string(trimmed(line.substr(1, line.size() - 2)));
            if (section == "General") {
                section.clear();
            }
            settings->addSection(section);
            continue;
        }
        const std::size_t equals = line.find('=');
        std::string value;
        // The check for a missing '=' must come first: npos + 1 would wrap to 0 and read the whole
        // line as a value.
        if (equals == std::string_view::npos || trimmed(line.substr(0, equals)).empty() ||
            !valueOf(line.substr(equals + 1), value)) {
            problem = "line " + std::to_string(number) + " is no key=value";
            return std::make_unique<MemorySettings>();
        }
        settings->set(section, std::string(trimmed(line.substr(0, equals))), value);
    }
    return settings;
}

}  // namespace pemvora::platform
