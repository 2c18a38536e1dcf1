#include "publish/discovery.h"

#include <array>
#include <string>

#include "publish/json_text.h"

namespace pemvora::publish {
namespace {

struct Quantity {
    const char* key;   // the state message's field and the config's object id
    const char* name;  // as Home Assistant shows the sensor
    const char* unit;
    const char* deviceClass;  // nullptr: Home Assistant has none for it
    bool total;               // grows while the elapsed-time clock runs
};

constexpr std::array<Quantity, 6> kQuantities{{
    {"voltage", "Voltage", "V", "voltage", false},
    {"current", "Current", "A", "current", false},
    {"power", "Power", "W", "power", false},
    {"resistance", "Resistance", "Ω", nullptr, false},
    {"energy", "Energy", "Wh", "energy", true},
    {"charge", "Charge", "Ah", nullptr, true},
}};

std::string field(const char* name, const std::string& value) {
    return std::string(",\"") + name + "\":" + value;
}

}  // namespace

std::vector<platform::Message> discoveryConfigs(const Topics& topics, bool stopwatchRunning) {
    const std::string node = "pemvora_" + topics.id;
    const std::string device = "{\"identifiers\":[" + jsonString(node) +
                               "],\"name\":" + jsonString("Pemvora meter " + topics.id) +
                               ",\"manufacturer\":\"Pemvora\",\"model\":\"LCD1602 panel meter\"}";
    std::vector<platform::Message> configs;
    for (const Quantity& q : kQuantities) {
        const std::string uniqueId = node + "_" + q.key;
        std::string json = "{\"name\":" + jsonString(q.name);
        json += field("unique_id", jsonString(uniqueId));
        json += field("object_id", jsonString(uniqueId));
        json += field("state_topic", jsonString(topics.state()));
        json += field("value_template", jsonString(std::string("{{ value_json.") + q.key + " }}"));
        json += field("unit_of_measurement", jsonString(q.unit));
        if (q.deviceClass != nullptr) {
            json += field("device_class", jsonString(q.deviceClass));
        }
        json += field("state_class",
                      jsonString(q.total && stopwatchRunning ? "total_increasing" : "measurement"));
        json += field("availability_topic", jsonString(topics.availability()));
        json += field("device", device);
        json += "}";
        configs.push_back(platform::Message{
            topics.discoveryPrefix + "/sensor/" + node + "/" + q.key + "/config", json, true});
    }
    return configs;
}

}  // namespace pemvora::publish
