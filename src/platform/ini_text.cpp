/*
 * Turns INI text into a MemorySettings object plus a record of where each header and key stands.
 * readIniText cuts the text into lines and carries the current section from one to the next;
 * valueOf decodes what follows a key's '=', with quoted handling the escapes. The first failure is
 * remembered while the scan runs on to the end, and only then are the collected values thrown
 * away. parseIniText wraps this and folds the failure into one message.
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
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The quoted string at the start of `text` (which opens with '"'), unescaped; `end` is set past
// its closing quote. False when it does not close.
bool quoted(std::string_view text, std::string& out, std::size_t& end) {
    // Starts at 1 to step over the opening quote. A backslash that is the very last character
    // escapes nothing and is kept, but the string is unclosed then anyway.
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            end = i + 1;
            return true;
        }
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
    // For example, `a , "b,c"; x` gives the parts `a` and `b,c`, so the value is `a, b,c`. An
    // empty text still gives one empty part, hence an empty value.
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
            parts.push_back(partQuoted ? part : std::string(trimmed(part)));
            part.clear();
            partQuoted = false;
            ++i;
            continue;
        }
        // A quote opens a string only when nothing but blanks precedes it in its part; in `a"b` it
        // is an ordinary character.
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
    parts.push_back(partQuoted ? part : std::string(trimmed(part)));
    value.clear();
    for (std::size_t k = 0; k < parts.size(); ++k) {
        value += (k == 0 ? "" : ", ") + parts[k];
    }
    return true;
}

}  // namespace

IniText readIniText(std::string_view text) {
    IniText read;
    const auto fail = [&read](int number, const char* why) {
        if (read.problemLine == 0) {
            read.problemLine = number;
            read.problem = why;
        }
    };
    std::string section;
    int number = 0;
    std::size_t start = 0;
    // With `<=`, empty text still counts as one blank line; the step past the last line's end then
    // makes `start` exceed the size and ends the loop.
    while (start <= text.size()) {
        // A line ends at LF, CR LF or a CR alone, as QSettings reads them.
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        ++number;
        const std::string_view line = trimmed(text.substr(start, end - start));
        start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close == std::string_view::npos) {
                fail(number, "a section it does not close");
                continue;
            }
            section = std::string(trimmed(line.substr(1, close - 1)));
            if (section == "General") {
                section.clear();
            }
            read.settings->addSection(section);
            read.lines.push_back({number, section, {}});
            continue;
        }
        const std::size_t equals = line.find('=');
        std::string value;
        if (equals == std::string_view::npos || !valueOf(line.substr(equals + 1), value)) {
            fail(number, "no key=value");
            continue;
        }
        std::string key(trimmed(line.substr(0, equals)));
        if (key.empty()) {
            continue;
        }
        // Noted before the next statement moves `key` away.
        read.lines.push_back({number, section, key});
        read.settings->set(section, std::move(key), std::move(value));
    }
    if (read.problemLine != 0) {
        // A fresh object rather than null, so callers can use the settings without a check.
        read.settings = std::make_unique<MemorySettings>();
    }
    return read;
}

std::unique_ptr<MemorySettings> parseIniText(std::string_view text, std::string& problem) {
    IniText read = readIniText(text);
    problem = read.problemLine == 0
                  ? std::string()
                  : "line " + std::to_string(read.problemLine) + ": " + read.problem;
    return std::move(read.settings);
}

}  // namespace pemvora::platform
