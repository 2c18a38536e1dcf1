#include "publish/discovery.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <set>

namespace pemvora::publish {
namespace {

QJsonObject parsed(const platform::Message& message) {
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(message.payload), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << message.payload;
    return document.object();
}

std::string text(const QJsonObject& object, const char* key) {
    return object.value(key).toString().toStdString();
}

TEST(Discovery, OneRetainedConfigPerQuantityWithItsUnitAndClasses) {
    struct Case {
        const char* key;
        const char* unit;
        const char* deviceClass;  // "" when Home Assistant has none
        const char* stateClassStopped;
        const char* stateClassRunning;
    };
    const Case cases[] = {
        {"voltage", "V", "voltage", "measurement", "measurement"},
        {"current", "A", "current", "measurement", "measurement"},
        {"power", "W", "power", "measurement", "measurement"},
        {"resistance", "Ω", "", "measurement", "measurement"},
        {"energy", "Wh", "energy", "measurement", "total_increasing"},
        {"charge", "Ah", "", "measurement", "total_increasing"},
    };
    const Topics topics{"benchpc-com3", "homeassistant"};
    for (const bool running : {false, true}) {
        const std::vector<platform::Message> configs = discoveryConfigs(topics, running);
        ASSERT_EQ(configs.size(), std::size(cases));
        for (std::size_t i = 0; i < configs.size(); ++i) {
            const Case& c = cases[i];
            const platform::Message& config = configs[i];
            EXPECT_EQ(config.topic, std::string("homeassistant/sensor/pemvora_benchpc-com3/") +
                                        c.key + "/config");
            EXPECT_TRUE(config.retained);
            const QJsonObject object = parsed(config);
            EXPECT_EQ(text(object, "unit_of_measurement"), c.unit) << c.key;
            EXPECT_EQ(text(object, "device_class"), c.deviceClass) << c.key;
            EXPECT_EQ(object.contains("device_class"), *c.deviceClass != '\0') << c.key;
            EXPECT_EQ(text(object, "state_class"),
                      running ? c.stateClassRunning : c.stateClassStopped)
                << c.key;
            EXPECT_EQ(text(object, "state_topic"), "pemvora/benchpc-com3/state");
            EXPECT_EQ(text(object, "availability_topic"), "pemvora/benchpc-com3/availability");
            EXPECT_EQ(text(object, "value_template"),
                      std::string("{{ value_json.") + c.key + " }}");
            EXPECT_EQ(text(object, "unique_id"), std::string("pemvora_benchpc-com3_") + c.key);
        }
    }
}

TEST(Discovery, AllSensorsShareOneDevice) {
    std::set<std::string> devices;
    std::set<std::string> uniqueIds;
    for (const platform::Message& config : discoveryConfigs(Topics{"a-com1", "ha/lab"}, false)) {
        EXPECT_EQ(config.topic.rfind("ha/lab/sensor/pemvora_a-com1/", 0), 0u) << config.topic;
        const QJsonObject object = parsed(config);
        const QJsonObject device = object.value("device").toObject();
        EXPECT_EQ(device.value("identifiers").toArray().first().toString().toStdString(),
                  "pemvora_a-com1");
        devices.insert(QJsonDocument(device).toJson().toStdString());
        uniqueIds.insert(text(object, "unique_id"));
    }
    EXPECT_EQ(devices.size(), 1u);
    EXPECT_EQ(uniqueIds.size(), 6u);
}

}  // namespace
}  // namespace pemvora::publish
