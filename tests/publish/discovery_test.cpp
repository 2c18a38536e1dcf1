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

TEST(Discovery, OneRetainedConfigPerQuantityWithItsUnitClassesAndEntityId) {
    struct Case {
        const char* key;
        const char* unit;
        const char* deviceClass;  // "" when Home Assistant has none
        const char* stateClass;
    };
    // Home Assistant refuses `measurement` with the energy class: the totals are always
    // `total_increasing`, whether or not the elapsed-time clock runs.
    const Case cases[] = {
        {"voltage", "V", "voltage", "measurement"},     {"current", "A", "current", "measurement"},
        {"power", "W", "power", "measurement"},         {"resistance", "Ω", "", "measurement"},
        {"energy", "Wh", "energy", "total_increasing"}, {"charge", "Ah", "", "total_increasing"},
    };
    const Topics topics{"benchpc-com3", "homeassistant"};
    const std::vector<platform::Message> configs = discoveryConfigs(topics);
    ASSERT_EQ(configs.size(), std::size(cases));
    for (std::size_t i = 0; i < configs.size(); ++i) {
        const Case& c = cases[i];
        const platform::Message& config = configs[i];
        EXPECT_EQ(config.topic,
                  std::string("homeassistant/sensor/pemvora_benchpc-com3/") + c.key + "/config");
        EXPECT_TRUE(config.retained);
        const QJsonObject object = parsed(config);
        EXPECT_EQ(text(object, "unit_of_measurement"), c.unit) << c.key;
        EXPECT_EQ(text(object, "device_class"), c.deviceClass) << c.key;
        EXPECT_EQ(object.contains("device_class"), *c.deviceClass != '\0') << c.key;
        EXPECT_EQ(text(object, "state_class"), c.stateClass) << c.key;
        EXPECT_EQ(text(object, "state_topic"), "pemvora/benchpc-com3/state");
        EXPECT_EQ(text(object, "availability_topic"), "pemvora/benchpc-com3/availability");
        EXPECT_EQ(text(object, "value_template"), std::string("{{ value_json.") + c.key + " }}");
        EXPECT_EQ(text(object, "unique_id"), std::string("pemvora_benchpc-com3_") + c.key);
        // object_id ends with Home Assistant 2026.4; its successor names the domain too, and
        // takes only lower-case letters, digits and single underscores.
        EXPECT_FALSE(object.contains("object_id")) << c.key;
        EXPECT_EQ(text(object, "default_entity_id"),
                  std::string("sensor.pemvora_benchpc_com3_") + c.key);
    }
}

TEST(Discovery, TheEntityIdIsMadeFitFromAnyId) {
    const struct {
        const char* id;
        const char* entityId;
    } cases[] = {
        {"Lab-PC_-_COM1", "sensor.pemvora_lab_pc_com1_voltage"},
        {"_x_", "sensor.pemvora_x_voltage"},
        {"usb-FTDI_FT232R_A50285BI-if00-port0",
         "sensor.pemvora_usb_ftdi_ft232r_a50285bi_if00_port0_voltage"},
    };
    for (const auto& c : cases) {
        const std::vector<platform::Message> configs = discoveryConfigs(Topics{c.id, "ha"});
        ASSERT_FALSE(configs.empty());
        EXPECT_EQ(text(parsed(configs[0]), "default_entity_id"), c.entityId) << c.id;
    }
}

TEST(Discovery, AllSensorsShareOneDevice) {
    std::set<std::string> devices;
    std::set<std::string> uniqueIds;
    for (const platform::Message& config : discoveryConfigs(Topics{"a-com1", "ha/lab"})) {
        EXPECT_EQ(config.topic.rfind("ha/lab/sensor/pemvora_a-com1/", 0), 0u) << config.topic;
        const QJsonObject object = parsed(config);
        const QJsonObject device = object.value("device").toObject();
        EXPECT_EQ(device.value("identifiers").toArray().first().toString().toStdString(),
                  "pemvora_a-com1");
        EXPECT_EQ(device.value("sw_version").toString().toStdString(), PROJECT_VERSION);
        devices.insert(QJsonDocument(device).toJson().toStdString());
        uniqueIds.insert(text(object, "unique_id"));
    }
    EXPECT_EQ(devices.size(), 1u);
    EXPECT_EQ(uniqueIds.size(), 6u);
}

// The clock's starts and stops as Home Assistant's MQTT event entity takes them: the event types
// that the event messages' event_type can have, in the meter's one device.
TEST(Discovery, TheClockIsAnEventEntityOfTheSameDevice) {
    const Topics topics{"benchpc-com3", "homeassistant"};
    const platform::Message config = clockEventConfig(topics);
    EXPECT_EQ(config.topic, "homeassistant/event/pemvora_benchpc-com3/clock/config");
    EXPECT_TRUE(config.retained);
    const QJsonObject object = parsed(config);
    EXPECT_EQ(text(object, "state_topic"), "pemvora/benchpc-com3/event");
    EXPECT_EQ(object.value("event_types").toArray(),
              (QJsonArray{QString("clock_started"), QString("clock_stopped")}));
    EXPECT_EQ(text(object, "unique_id"), "pemvora_benchpc-com3_clock");
    EXPECT_EQ(text(object, "default_entity_id"), "event.pemvora_benchpc_com3_clock");
    EXPECT_FALSE(object.contains("availability_topic"));
    EXPECT_EQ(object.value("device"), parsed(discoveryConfigs(topics).front()).value("device"));
}

}  // namespace
}  // namespace pemvora::publish
