#include "meter/port_options.h"

#include <gtest/gtest.h>

namespace pemvora::meter {
namespace {

TEST(PortOptions, ReconnectIsOffUnlessThePortSectionSaysYes) {
    struct Case {
        const char* section;  // nullptr: no settings at all
        const char* key;      // nullptr: the section without keys
        const char* value;
        bool reconnect;
    };
    const Case cases[] = {
        {nullptr, nullptr, "", false},
        {"port", nullptr, "", false},
        {"port", "reconnect", "true", true},
        {"port", "reconnect", "Yes", true},
        {"port", "reconnect", "1", true},
        {"port", "reconnect", "false", false},
        {"port", "reconnect", "OFF", false},
        // Another key of the section, or the key in another section, is not the setting.
        {"port", "retry", "true", false},
        {"mqtt", "reconnect", "true", false},
        {"", "reconnect", "true", false},
    };
    for (const Case& c : cases) {
        platform::MemorySettings settings;
        if (c.section != nullptr) {
            settings.addSection(c.section);
        }
        if (c.key != nullptr) {
            settings.set(c.section, c.key, c.value);
        }
        std::string problem = "stale";
        const PortOptions options = portOptionsFromSettings(settings, problem);
        const std::string row = std::string(c.section != nullptr ? c.section : "(none)") + " " +
                                (c.key != nullptr ? c.key : "(no key)") + "=" + c.value;
        EXPECT_EQ(options.reconnect, c.reconnect) << row;
        EXPECT_EQ(problem, "") << row;
    }
}

// A value that does not parse leaves reconnecting off, and says what was written.
TEST(PortOptions, AValueThatDoesNotParseLeavesItOffAndSaysWhy) {
    for (const char* value : {"maybe", "", " true", "2", "true, false"}) {
        platform::MemorySettings settings;
        settings.set("port", "reconnect", value);
        std::string problem;
        EXPECT_FALSE(portOptionsFromSettings(settings, problem).reconnect) << value;
        EXPECT_EQ(problem,
                  std::string("[port] reconnect must be true or false, not '") + value + "'");
    }
}

}  // namespace
}  // namespace pemvora::meter
