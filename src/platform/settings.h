#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace pemvora::platform {

// The user's settings, as read once at start from the settings file: values by section and key,
// both as written in the file ("mqtt", "url"). Keys outside any section are in section "".
class Settings {
public:
    Settings() = default;
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;
    virtual ~Settings() = default;

    // The value of `key` in `section`, or nullopt when the file does not set it.
    [[nodiscard]] virtual std::optional<std::string> value(std::string_view section,
                                                           std::string_view key) const = 0;

    // True when the file has a section of that name, even an empty one.
    [[nodiscard]] virtual bool hasSection(std::string_view section) const = 0;
};

// Settings held in memory: what a settings file was read into, and what tests hand in.
class MemorySettings final : public Settings {
public:
    MemorySettings() = default;

    void set(std::string section, std::string key, std::string value);
    // A section without keys.
    void addSection(std::string section);

    [[nodiscard]] std::optional<std::string> value(std::string_view section,
                                                   std::string_view key) const override;
    [[nodiscard]] bool hasSection(std::string_view section) const override;

private:
    std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>> sections_;
};

// A yes/no setting: "true", "yes", "on", "1" or "false", "no", "off", "0", in any case; nullopt
// for anything else.
std::optional<bool> settingToBool(std::string_view text);

}  // namespace pemvora::platform
