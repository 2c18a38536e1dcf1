#include "app/window_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "app/run_plan.h"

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

// [test] sets the clock's conditions; a value that does not parse is left out alone, said once,
// and the window's run goes on without it.
TEST(WindowSettings, TestConditionsAndTheirProblems) {
    platform::MemorySettings settings;
    settings.set("test", "start-when", "A>0.05");
    settings.set("test", "stop-when", "V<<3");
    const WindowSettings wanted = windowSettingsFrom(settings);
    ASSERT_TRUE(wanted.startWhen);
    EXPECT_EQ(wanted.startWhen->text, "A>0.05");
    EXPECT_FALSE(wanted.stopWhen);
    EXPECT_EQ(wanted.testProblems,
              std::vector<std::string>{
                  "[test] stop-when 'V<<3': column 3: expected a number, found '<'"});

    std::vector<std::string> warnings;
    const RunPlan plan = windowRunPlan(wanted, nullptr, "bench", warnings);
    EXPECT_EQ(plan.startWhen->text, "A>0.05");
    EXPECT_FALSE(plan.stopWhen);
    EXPECT_EQ(warnings, std::vector<std::string>{"[test] stop-when 'V<<3': column 3: expected a "
                                                 "number, found '<'; the clock goes without it"});

    // Without the section nothing changes.
    const WindowSettings none = windowSettingsFrom(platform::MemorySettings{});
    EXPECT_FALSE(none.startWhen || none.stopWhen);
    EXPECT_TRUE(none.testProblems.empty());
}

// [test] resume=true carries the clock on in the window's run; a value that is no truth value
// is said and leaves it off.
TEST(WindowSettings, ResumeFromTheTestSection) {
    for (const auto& [value, resume, problem] :
         {std::tuple{"true", true, ""}, std::tuple{"off", false, ""},
          std::tuple{"maybe", false, "[test] resume must be true or false, not 'maybe'"}}) {
        platform::MemorySettings settings;
        settings.set("test", "resume", value);
        const WindowSettings wanted = windowSettingsFrom(settings);
        EXPECT_EQ(wanted.resume, resume) << value;
        EXPECT_EQ(wanted.testProblems,
                  *problem == '\0' ? std::vector<std::string>{} : std::vector<std::string>{problem})
            << value;
        std::vector<std::string> warnings;
        EXPECT_EQ(windowRunPlan(wanted, nullptr, "bench", warnings).resume, resume) << value;
    }
    EXPECT_FALSE(windowSettingsFrom(platform::MemorySettings{}).resume);
}

}  // namespace
}  // namespace pemvora::app
