/*
 * Builds the JSON configs from which Home Assistant creates a meter's entities: a sensor for each
 * quantity, an event entity for the clock and a binary sensor for an alarm rule. The functions
 * only compose messages from a Topics value and keep no state; sending them is up to the caller.
 * The topics to listen on come from the same Topics methods that the publication sends to, so a
 * config and its messages agree as long as both get the same Topics. Every entity carries the
 * block from deviceJson, which is what groups them into one device.
 */
#include "publish/discovery.h"

#include <array>
#include <string>

#include "publish/json_text.h"
#include "publish/mqtt_options.h"

namespace pemvora::publish {
namespace {

struct Quantity {
    const char* key;   // the state message's field and the config's object id
    const char* name;  // as Home Assistant shows the sensor
    const char* unit;
    const char* deviceClass;  // nullptr: Home Assistant has none for it
    // A total only grows (its fall to 0 when the clock is reset is a new cycle). Home
    // Assistant refuses `measurement` with the energy class, and keeps long-term statistics of
    // totals only with `total_increasing`.
    bool total;
};

constexpr std::array<Quantity, 6> kQuantities{{
    {"voltage", "Voltage", "V", "voltage", false},
    {"current", "Current", "A", "current", false},
    {"power", "Power", "W", "power", false},
    {"resistance", "Resistance", "Ω", nullptr, false},
    {"energy", "Energy", "Wh", "energy", true},
    {"charge", "Charge", "Ah", nullptr, true},
}};

// The result starts with a comma, so it can only follow a first member written by hand. The value
// goes in as it is and must already be JSON: a jsonString result, an array or an object.
std::string field(const char* name, const std::string& value) {
    return std::string(",\"") + name + "\":" + value;
}

// An entity id's object part as Home Assistant accepts it: lower-case letters, digits and
// single underscores, none at either end ("pemvora_benchpc_com3_voltage").
std::string entitySlug(const std::string& text) {
    // '_' itself counts as a separator here, so "pemvora_benchpc-com3__voltage" gives
    // "pemvora_benchpc_com3_voltage".
    std::string slug;
    for (const char c : text) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        const bool upper = c >= 'A' && c <= 'Z';
        if (kept || upper) {
            slug += upper ? static_cast<char>(c - 'A' + 'a') : c;
        } else if (!slug.empty() && slug.back() != '_') {
            // Reached only when the slug has text that does not end in '_', which drops leading
            // separators and shrinks a run of them to one.
            slug += '_';
        }
    }
    // Runs are already single, so removing one character is enough.
    if (!slug.empty() && slug.back() == '_') {
        slug.pop_back();
    }
    return slug;
}

// The device block that all of one meter's entities share.
std::string deviceJson(const Topics& topics) {
    // Home Assistant merges entities whose identifiers match, so this text must come out the same
    // in every config of a meter. It depends on topics.id alone: another id makes another device.
    return "{\"identifiers\":[" + jsonString("pemvora_" + topics.id) +
           "],\"name\":" + jsonString("Pemvora meter " + topics.id) +
           ",\"manufacturer\":\"Pemvora\",\"model\":\"LCD1602 panel meter\",\"sw_version\":" +
           jsonString(PEMVORA_VERSION) + "}";
}

}  // namespace

std::vector<platform::Message> discoveryConfigs(const Topics& topics) {
    const std::string node = "pemvora_" + topics.id;
    const std::string device = deviceJson(topics);
    std::vector<platform::Message> configs;
    for (const Quantity& q : kQuantities) {
        // The unique id keeps the case and hyphens of topics.id; only the suggested entity id goes
        // through entitySlug.
        const std::string uniqueId = node + "_" + q.key;
        std::string json = "{\"name\":" + jsonString(q.name);
        json += field("unique_id", jsonString(uniqueId));
        json += field("default_entity_id", jsonString("sensor." + entitySlug(uniqueId)));
        json += field("state_topic", jsonString(topics.state()));
        // For voltage this gives "{{ value_json.voltage }}", so a key in kQuantities must equal
        // the field's name in the state message.
        json += field("value_template", jsonString(std::string("{{ value_json.") + q.key + " }}"));
        json += field("unit_of_measurement", jsonString(q.unit));
        // Without a class the member is left out altogether, as for resistance and charge.
        if (q.deviceClass != nullptr) {
            json += field("device_class", jsonString(q.deviceClass));
        }
        json += field("state_class", jsonString(q.total ? "total_increasing" : "measurement"));
        json += field("availability_topic", jsonString(topics.availability()));
        json += field("device", device);
        json += "}";
        // Retained, so that a Home Assistant that subscribes later still gets it. With the default
        // prefix a topic reads homeassistant/sensor/pemvora_benchpc-com3/voltage/config.
        configs.push_back(platform::Message{
            topics.discoveryPrefix + "/sensor/" + node + "/" + q.key + "/config", json, true});
    }
    return configs;
}

platform::Message clockEventConfig(const Topics& topics) {
    const std::string node = "pemvora_" + topics.id;
    const std::string clockId = node + "_clock";
    std::string clock = "{\"name\":\"Clock\"";
    clock += field("unique_id", jsonString(clockId));
    clock += field("default_entity_id", jsonString("event." + entitySlug(clockId)));
    clock += field("state_topic", jsonString(topics.event()));
    // The array is put together by hand because field does not quote or wrap its value. Home
    // Assistant ignores an event whose type is not in this list.
    clock += field("event_types", std::string("[") + jsonString(kClockStarted) + "," +
                                      jsonString(kClockStopped) + "]");
    clock += field("device", deviceJson(topics));
    clock += "}";
    return platform::Message{topics.discoveryPrefix + "/event/" + node + "/clock/config", clock,
                             true};
}

// The rule's name is shown as written, while the topics and ids use alarmMqttId of it.
// MeterPublication::updateAlarms derives its topic in the same way, and the two must stay alike or
// the entity never hears its state.
platform::Message alarmConfig(const Topics& topics, const history::AlarmRule& rule) {
    const std::string node = "pemvora_" + topics.id;
    const std::string alarmId = alarmMqttId(rule.name);
    // The "alarm_" in front keeps a rule named "voltage" or "clock" from taking the unique id of
    // that sensor or of the clock's event entity.
    const std::string objectId = "alarm_" + alarmId;
    const std::string uniqueId = node + "_" + objectId;
    std::string json = "{\"name\":" + jsonString("Alarm " + rule.name);
    json += field("unique_id", jsonString(uniqueId));
    json += field("default_entity_id", jsonString("binary_sensor." + entitySlug(uniqueId)));
    json += field("state_topic", jsonString(topics.alarmState(alarmId)));
    json += field("payload_on", jsonString(kAlarmOn));
    json += field("payload_off", jsonString(kAlarmOff));
    json += field("device_class", jsonString("problem"));
    if (!rule.silent) {
        json += field("availability_topic", jsonString(topics.availability()));
    }
    json += field("device", deviceJson(topics));
    json += "}";
    return platform::Message{
        topics.discoveryPrefix + "/binary_sensor/" + node + "/" + objectId + "/config", json, true};
}

}  // namespace pemvora::publish
