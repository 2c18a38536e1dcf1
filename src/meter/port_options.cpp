/*
 * Reads the port section into a default PortOptions, which is returned untouched when the value
 * does not parse.
 */
#include "meter/port_options.h"
#include "platform/text_ops.h"

#include <optional>

namespace pemvora::meter {
namespace {

constexpr const char* kSection = "port";

}  // namespace

PortOptions portOptionsFromSettings(const platform::Settings& settings, std::string& problem) {
    // Emptied first, so a text left by an earlier call is not taken for a new problem.
    problem.clear();
    PortOptions options;
    if (const auto reconnect = settings.value(kSection, "reconnect")) {
        const std::optional<bool> on = platform::settingToBool(*reconnect);
        if (!on) {
            problem =
                "[port] reconnect must be true or false, not " + platform::quotedValue(*reconnect);
            return PortOptions{};
        }
        options.reconnect = *on;
    }
    return options;
}

}  // namespace pemvora::meter
