#pragma once

#include <string>

#include "publish/mqtt_options.h"

namespace pemvora::app {

// The environment variable a broker password may come in.
inline constexpr const char* kPasswordVariable = "PEMVORA_MQTT_PASSWORD";

// What publishing needs besides the form: the user's options and what was read for them.
struct PublishingSetup {
    publish::MqttOptions options;
    std::string password;  // empty: none
    std::string hostName;  // for the default id
};

// Gathers what publishing to the broker of `options` needs: the password from its password
// file, or else `environmentPassword` (the value of kPasswordVariable; nullptr when unset), and
// this machine's `hostName`. Returns what is wrong, or the empty text: a password file that
// cannot be read, a password without a user name in the URL, a CA file that cannot be read or
// without mqtts. No message repeats the password.
std::string preparePublishing(const publish::MqttOptions& options, const char* environmentPassword,
                              const std::string& hostName, PublishingSetup& setup);

}  // namespace pemvora::app
