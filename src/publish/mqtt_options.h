#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/settings.h"
#include "publish/broker_url.h"

namespace pemvora::publish {

// How the monitor publishes, as the user set it on the command line or in the [mqtt] section
// of the settings file.
struct MqttOptions {
    BrokerAddress broker;
    std::string id;  // empty: deviceMqttId of the device given, else defaultMqttId
    bool discovery = true;
    std::string discoveryPrefix = "homeassistant";
    std::string caFile;        // empty: the system's CA store (mqtts only)
    std::string passwordFile;  // empty: the password, if any, comes from the environment
};

// What is wrong with an id of the base topic pemvora/<id>, or the empty text. An id is 1 to 64
// letters, digits, '-' and '_', so that it is one topic level and a Home Assistant node id.
std::string checkMqttId(std::string_view id);

// What is wrong with a discovery prefix, or the empty text: one or more topic levels of
// letters, digits, '-' and '_' separated by '/'.
std::string checkDiscoveryPrefix(std::string_view prefix);

// The id when none is given: the host name and the port, "benchpc-com3", lower case, with
// every character an id may not hold as '_', cut to fit.
std::string defaultMqttId(std::string_view hostName, int portNumber);

// The id when none is given for a device opened by its path: the host name and the device,
// its /dev/serial/by-id name or its path without the leading /dev/. A name that is already
// lower-case letters, digits, '-' and '_' is used as it is: "benchpc-meter_a" for
// /dev/meter_a. Any other is made so (lower case, each run of other characters as one '_',
// none at the ends) and ends in "-" and the FNV-1a 32-bit hash of the path as given, in eight
// hexadecimal digits: "benchpc-ttyusb0-09dc2083" for /dev/ttyUSB0, so that /dev/Meter.A and
// /dev/meter_a, both "meter_a" once safe, keep ids of their own. Too long for 64 characters, the
// text before the mark is cut; a plain one too long is cut and ends in the mark of the whole
// ("-1f2e3d4c"), so that two devices never share an id by the cut.
std::string deviceMqttId(std::string_view hostName, std::string_view device);

// The topic level and the Home Assistant object id of the alarm rule named `name` (see
// history::AlarmRule). A name of letters, digits, '-' and '_' is used as it is ("overcharge",
// "Cell-1"). Any other, one with a '.' or a rule named by its own text ("V>14.6 for 2s"), is
// made so (each run of other characters as one '_', none at the ends) and ends in "-" and the
// FNV-1a 32-bit hash of the name as given, in eight hexadecimal digits: "cell_low-43181dcd" for
// "cell.low", so that it and a rule named "cell_low" keep ids of their own. At most 64
// characters: the text before the mark is cut to fit.
std::string alarmMqttId(std::string_view name);

// The [mqtt] section of the settings: url (required when the section is there), id,
// password-file, cafile, discovery (true or false), discovery-prefix. nullopt with an empty
// `problem` when there is no such section; nullopt with `problem` saying what is wrong with it
// when a value does not parse.
std::optional<MqttOptions> mqttOptionsFromSettings(const platform::Settings& settings,
                                                   std::string& problem);

}  // namespace pemvora::publish
