/*
 * Keeps settings as a map of sections, each a map of keys, and turns yes/no texts into truth
 * values. Look-ups compare names byte for byte, so case counts, and a key set to an empty text is
 * told apart from an absent one.
 */
#include "platform/settings.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace pemvora::platform {

void MemorySettings::set(std::string section, std::string key, std::string value) {
    // Makes the section if it is new; a key set twice keeps the later value.
    sections_[std::move(section)][std::move(key)] = std::move(value);
}

void MemorySettings::addSection(std::string section) {
    // The subscript alone creates the section; one that exists keeps its keys.
    sections_[std::move(section)];
}

std::optional<std::string> MemorySettings::value(std::string_view section,
                                                 std::string_view key) const {
    const auto keys = sections_.find(section);
    if (keys == sections_.end()) {
        return std::nullopt;
    }
    const auto entry = keys->second.find(key);
    if (entry == keys->second.end()) {
        return std::nullopt;
    }
    return entry->second;
}

bool MemorySettings::hasSection(std::string_view section) const {
    return sections_.find(section) != sections_.end();
}

std::optional<bool> settingToBool(std::string_view text) {
    std::string lower(text);
    // std::tolower is undefined for negative values other than EOF, which a plain char of a UTF-8
    // text can be, hence the unsigned char parameter.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    constexpr std::array<std::string_view, 4> kYes{"true", "yes", "on", "1"};
    constexpr std::array<std::string_view, 4> kNo{"false", "no", "off", "0"};
    if (std::find(kYes.begin(), kYes.end(), lower) != kYes.end()) {
        return true;
    }
    if (std::find(kNo.begin(), kNo.end(), lower) != kNo.end()) {
        return false;
    }
    return std::nullopt;
}

}  // namespace pemvora::platform
