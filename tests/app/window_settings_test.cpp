#include "app/window_settings.h"

#include <gtest/gtest.h>

namespace pemvora::app {
namespace {

// Each section stands on its own: one that does not parse leaves the other in force.
TEST(WindowSettings, ASectionThatDoesNotParseLeavesTheOtherStanding) {
    struct Case {
        const char* name;
        const char* reconnect;  // nullptr: no [port] section
        const char* url;        // nullptr: no [mqtt] section
        bool reconnects;
        bool publishes;
        const char* portSays;
        const char* mqttSays;
    };
    const Case cases[] = {
        {"nothing set", nullptr, nullptr, false, false, "", ""},
        {"both good", "true", "mqtt://127.0.0.1", true, true, "", ""},
        {"bad mqtt", "yes", "ftp://127.0.0.1", true, false, "", "[mqtt] unknown scheme 'ftp'"},
        {"bad port", "sometimes", "mqtt://127.0.0.1", false, true,
         "[port] reconnect must be true or false, not 'sometimes'", ""},
        {"both bad", "sometimes", "ftp://127.0.0.1", false, false,
         "[port] reconnect must be true or false, not 'sometimes'", "[mqtt] unknown scheme 'ftp'"},
    };
    for (const Case& c : cases) {
        platform::MemorySettings settings;
        if (c.reconnect != nullptr) {
            settings.set("port", "reconnect", c.reconnect);
        }
        if (c.url != nullptr) {
            settings.set("mqtt", "url", c.url);
        }
        const WindowSettings wanted = windowSettingsFrom(settings);
        EXPECT_EQ(wanted.port.reconnect, c.reconnects) << c.name;
        EXPECT_EQ(wanted.mqtt.has_value(), c.publishes) << c.name;
        EXPECT_EQ(wanted.portProblem, c.portSays) << c.name;
        EXPECT_NE(wanted.mqttProblem.find(c.mqttSays), std::string::npos) << c.name;
        EXPECT_EQ(wanted.mqttProblem.empty(), *c.mqttSays == '\0') << c.name;
    }
}

}  // namespace
}  // namespace pemvora::app
