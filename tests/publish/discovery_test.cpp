/*
 * Checks the retained Home Assistant discovery messages that are built from a meter's topics and,
 * for alarms, a parsed rule. The tests call the builders directly, with no broker or connection,
 * parse the payload back with Qt and look at its fields, so the expected values do not depend on
 * key order. Sensors, clock event and alarms are tied together by their device objects, which have
 * to be equal for Home Assistant to show one device. Ids come in two forms: topics and unique ids
 * keep the capitals and hyphens of the meter's id, while entity ids are lowered and joined with
 * underscores.
 */
#include "publish/discovery.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <regex>
#include <set>

#include "history/alarm_rules.h"
#include "publish/mqtt_options.h"

namespace pemvora::publish {
namespace {

// A payload that is not JSON fails the test here without ending it: fromJson then gives a null
// document, whose object() is empty, so the caller goes on with an object that has no keys.
QJsonObject parsed(const platform::Message& message) {
    QJsonParseError error{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromStdString(message.payload), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << message.payload;
    return document.object();
}

// A missing key and a value that is not a string both come back as "", so a caller that must tell
// absent from empty asks contains() as well.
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
    // The first value is the meter's id, the second the prefix that discovery topics start with.
    // State and availability topics start with pemvora/ whatever the prefix is.
    const Topics topics{"benchpc-com3", "homeassistant"};
    const std::vector<platform::Message> configs = discoveryConfigs(topics);
    // The loop indexes cases by the number of configs, so a surplus config would read past the
    // table: the test has to end here. The table's order is also the order expected of the
    // builder.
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
        // The check above passes for a missing key and for an empty one alike. This one demands
        // that resistance and charge leave the key out altogether.
        EXPECT_EQ(object.contains("device_class"), *c.deviceClass != '\0') << c.key;
        EXPECT_EQ(text(object, "state_class"), c.stateClass) << c.key;
        EXPECT_EQ(text(object, "state_topic"), "pemvora/benchpc-com3/state");
        EXPECT_EQ(text(object, "availability_topic"), "pemvora/benchpc-com3/availability");
        // The template picks the member of the state payload that has this key, so the names here
        // must stay the ones the state message writes, such as "voltage" and "charge".
        EXPECT_EQ(text(object, "value_template"), std::string("{{ value_json.") + c.key + " }}");
        EXPECT_EQ(text(object, "unique_id"), std::string("pemvora_benchpc-com3_") + c.key);
        // object_id ends with Home Assistant 2026.4; its successor names the domain too, and
        // takes only lower-case letters, digits and single underscores.
        EXPECT_FALSE(object.contains("object_id")) << c.key;
        EXPECT_EQ(text(object, "default_entity_id"),
                  std::string("sensor.pemvora_benchpc_com3_") + c.key);
    }
}

// Letters are lowered, a run of hyphens and underscores becomes one underscore, and none is left
// at either end of the id. In "Lab-PC_-_COM1" the run "_-_" counts once, which gives lab_pc_com1;
// "_x_" is cut to x, or the underscores around it would be doubled.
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
    // The sizes of the sets tell the result: equal device texts collapse into one entry, while
    // distinct unique ids all stay.
    std::set<std::string> devices;
    std::set<std::string> uniqueIds;
    for (const platform::Message& config : discoveryConfigs(Topics{"a-com1", "ha/lab"})) {
        // rfind from position 0 can match only at the start, which makes this a prefix test. The
        // discovery prefix has a slash of its own here and must come through unchanged.
        EXPECT_EQ(config.topic.rfind("ha/lab/sensor/pemvora_a-com1/", 0), 0u) << config.topic;
        const QJsonObject object = parsed(config);
        const QJsonObject device = object.value("device").toObject();
        EXPECT_EQ(device.value("identifiers").toArray().first().toString().toStdString(),
                  "pemvora_a-com1");
        EXPECT_EQ(device.value("sw_version").toString().toStdString(), PROJECT_VERSION);
        // The whole device is compared as text, so a difference in any of its fields would add a
        // second entry. QJsonObject keeps its keys sorted, so the order of insertion plays no
        // part.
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
    // Without this key Home Assistant keeps the entity available even while the meter is offline,
    // unlike the sensors.
    EXPECT_FALSE(object.contains("availability_topic"));
    EXPECT_EQ(object.value("device"), parsed(discoveryConfigs(topics).front()).value("device"));
}

// A rule that does not parse is reported with the parser's own message, and an empty rule is
// returned so that the caller never reads an empty optional.
history::AlarmRule alarmRule(const char* text) {
    history::ConditionError error;
    std::optional<history::AlarmRule> rule = history::parseAlarmRule(text, error);
    EXPECT_TRUE(rule) << text << ": " << error.text();
    return rule.value_or(history::AlarmRule{});
}

// Each alarm rule as Home Assistant's MQTT binary sensor takes it: a discovery topic whose node
// and object ids are of [a-zA-Z0-9_-], the state topic where the publication sends the rule's
// state, the payloads it sends for on and off, the problem class, and the meter's one device.
TEST(Discovery, EachAlarmIsAProblemBinarySensorOfTheMetersDevice) {
    struct Case {
        const char* rule;
        const char* name;      // as Home Assistant shows it
        const char* objectId;  // of the discovery topic
        bool availability;     // the sensors' availability
    };
    // A name of allowed characters only, like Fuse-2, is kept with its capitals. Where characters
    // have to be replaced, a suffix follows: cell.low becomes cell_low-43181dcd, apart from a rule
    // really named cell_low. A rule without a name goes by its text, and in "V>14.6 for 2s" the
    // sign, the dot and the spaces each turn into an underscore.
    const Case cases[] = {
        {"overcharge=V>14.6 for 2s clear V<14.4", "Alarm overcharge", "alarm_overcharge", true},
        {"Fuse-2=A>5", "Alarm Fuse-2", "alarm_Fuse-2", true},
        {"cell.low=V<11.8 for 30s", "Alarm cell.low", "alarm_cell_low-43181dcd", true},
        {"V>14.6 for 2s", "Alarm V>14.6 for 2s", "alarm_V_14_6_for_2s-4bf0fd4e", true},
        // A silent meter is what the rule tells: it is not unavailable then.
        {"meter=silent for 10s", "Alarm meter", "alarm_meter", false},
    };
    const Topics topics{"benchpc-com3", "homeassistant"};
    const QJsonValue sensorsDevice = parsed(discoveryConfigs(topics).front()).value("device");
    const std::regex discoveryTopic(
        "homeassistant/binary_sensor/[a-zA-Z0-9_-]+/[a-zA-Z0-9_-]+/config");
    // Groups of lower-case letters and digits joined by single underscores: a leading, trailing or
    // doubled underscore fails, and so does the hyphen that the topic's object id may have.
    const std::regex entityId("binary_sensor\\.[a-z0-9]+(_[a-z0-9]+)*");
    for (const Case& c : cases) {
        const history::AlarmRule rule = alarmRule(c.rule);
        const platform::Message config = alarmConfig(topics, rule);
        const std::string alarmId = alarmMqttId(rule.name);
        EXPECT_EQ(config.topic, std::string("homeassistant/binary_sensor/pemvora_benchpc-com3/") +
                                    c.objectId + "/config");
        EXPECT_TRUE(std::regex_match(config.topic, discoveryTopic)) << config.topic;
        EXPECT_TRUE(config.retained) << c.rule;
        const QJsonObject object = parsed(config);
        QStringList expectedKeys{"name",       "unique_id",   "default_entity_id", "state_topic",
                                 "payload_on", "payload_off", "device_class",      "device"};
        if (c.availability) {
            expectedKeys.append("availability_topic");
        }
        // QJsonObject::keys() comes back sorted, so the expected list has to be sorted too.
        // Comparing whole lists catches a surplus key as well as a missing one.
        expectedKeys.sort();
        EXPECT_EQ(object.keys(), expectedKeys) << c.rule << ": full keys, no others";
        EXPECT_EQ(text(object, "name"), c.name);
        EXPECT_EQ(text(object, "device_class"), "problem") << c.rule;
        EXPECT_EQ(text(object, "state_topic"), topics.alarmState(alarmId)) << c.rule;
        // substr(6) drops the six characters of "alarm_": alarm_Fuse-2 gives the topic part
        // Fuse-2.
        EXPECT_EQ(text(object, "state_topic"),
                  "pemvora/benchpc-com3/alarm/" + std::string(c.objectId).substr(6) + "/state");
        // What the publication sends, and what Home Assistant expects by default.
        EXPECT_EQ(text(object, "payload_on"), kAlarmOn);
        EXPECT_EQ(text(object, "payload_off"), kAlarmOff);
        // The literals pin the constants themselves; a changed kAlarmOn would still pass the
        // comparison with kAlarmOn.
        EXPECT_EQ(text(object, "payload_on"), "ON");
        EXPECT_EQ(text(object, "payload_off"), "OFF");
        EXPECT_EQ(text(object, "unique_id"), std::string("pemvora_benchpc-com3_") + c.objectId);
        const std::string entity = text(object, "default_entity_id");
        EXPECT_TRUE(std::regex_match(entity, entityId)) << entity;
        EXPECT_EQ(entity.rfind("binary_sensor.pemvora_benchpc_com3_alarm_", 0), 0U) << entity;
        if (c.availability) {
            EXPECT_EQ(text(object, "availability_topic"), "pemvora/benchpc-com3/availability");
        }
        EXPECT_EQ(object.value("device"), sensorsDevice) << c.rule;
    }
    // The loop checks only the form and the start of the entity ids. This pins one whole value:
    // Fuse-2 is lowered and its hyphen replaced.
    EXPECT_EQ(text(parsed(alarmConfig(topics, alarmRule("Fuse-2=A>5"))), "default_entity_id"),
              "binary_sensor.pemvora_benchpc_com3_alarm_fuse_2");
}

// Home Assistant knows an entity by its unique id: one of its own for each rule of each meter,
// cell.low and cell_low included, the same one run after run.
TEST(Discovery, EachAlarmsUniqueIdIsItsOwnPerRuleAndMeter) {
    // The first two names differ only in a character that has to be replaced, the second and third
    // only in case, and the fourth is the same condition without a name.
    const char* const rules[] = {"cell.low=V<11.8", "cell_low=V<11.8", "Cell_low=V<11.8", "V<11.8",
                                 "meter=silent for 10s"};
    std::set<std::string> uniqueIds;
    std::set<std::string> topics;
    for (const char* id : {"benchpc-com3", "benchpc-com4", "lab"}) {
        for (const char* ruleText : rules) {
            const history::AlarmRule rule = alarmRule(ruleText);
            const platform::Message config = alarmConfig(Topics{id, "homeassistant"}, rule);
            // A second build has to be equal byte for byte, which rules out a counter or a random
            // part in the ids.
            EXPECT_EQ(config.payload, alarmConfig(Topics{id, "homeassistant"}, rule).payload);
            const std::string uniqueId = text(parsed(config), "unique_id");
            // insert().second is false for a value already there, so a clash is reported at the
            // rule that causes it. The sets live across the meters, so ids are compared between
            // meters too.
            EXPECT_TRUE(uniqueIds.insert(uniqueId).second) << uniqueId << " twice";
            EXPECT_TRUE(topics.insert(config.topic).second) << config.topic << " twice";
        }
    }
}

}  // namespace
}  // namespace pemvora::publish
