/*
 * Checks a settings store held in memory, where a value is found by its section and key, and the
 * reading of a setting's text as yes or no.
 */
#include "platform/settings.h"

#include <gtest/gtest.h>

namespace pemvora::platform {
namespace {

TEST(MemorySettings, LooksUpBySectionAndKey) {
    MemorySettings settings;
    settings.set("mqtt", "url", "mqtt://a");
    settings.set("port", "reconnect", "true");
    settings.set("", "top", "1");
    settings.addSection("empty");
    // Setting a key again replaces its value.
    settings.set("mqtt", "url", "mqtt://b");
    EXPECT_EQ(settings.value("mqtt", "url"), "mqtt://b");
    EXPECT_EQ(settings.value("port", "reconnect"), "true");
    EXPECT_EQ(settings.value("", "top"), "1");
    // The key exists under "port", but a lookup does not stray into other sections.
    EXPECT_EQ(settings.value("mqtt", "reconnect"), std::nullopt);
    EXPECT_EQ(settings.value("MQTT", "url"), std::nullopt) << "names are as written";
    EXPECT_EQ(settings.value("none", "url"), std::nullopt);
    EXPECT_TRUE(settings.hasSection("empty"));
    EXPECT_TRUE(settings.hasSection("mqtt"));
    EXPECT_FALSE(settings.hasSection("none"));
}

TEST(MemorySettings, YesAndNoInTheirUsualSpellings) {
    for (const char* yes : {"true", "True", "YES", "on", "1"}) {
        EXPECT_EQ(settingToBool(yes), true) << yes;
    }
    for (const char* no : {"false", "No", "OFF", "0"}) {
        EXPECT_EQ(settingToBool(no), false) << no;
    }
    // Neither yes nor no gives nullopt, which a caller can tell from false. The whole text must
    // match: blanks are not trimmed, and "truee" does not pass for its beginning.
    for (const char* neither : {"", "2", "maybe", " true", "truee"}) {
        EXPECT_EQ(settingToBool(neither), std::nullopt) << neither;
    }
}

}  // namespace
}  // namespace pemvora::platform
