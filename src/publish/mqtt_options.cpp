/*
 * Checks and derives the names that a meter and its alarms have in MQTT topics and Home Assistant
 * ids, and reads the [mqtt] settings. Names given by the user are checked and refused with a
 * message, where the empty text means no problem; names derived from a host, device or alarm are
 * rewritten to fit instead. Both ways rest on isIdCharacter and the limit of 64 characters.
 * Derived names end up in topics and unique ids, so a change to how they are made gives existing
 * entities new identities.
 */
#include "publish/mqtt_options.h"
#include "platform/text_ops.h"

#include <algorithm>
#include <cstdint>

namespace pemvora::publish {
namespace {

constexpr std::size_t kMaxIdLength = 64;
constexpr const char* kSection = "mqtt";

// Leaves out '/', '+' and '#', which have a meaning of their own in MQTT topics and filters. The
// ranges are plain ASCII, so no byte of a multi-byte UTF-8 character passes.
bool isIdCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

bool isIdText(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (!isIdCharacter(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string checkMqttId(std::string_view id) {
    if (!isIdText(id) || id.size() > kMaxIdLength) {
        return "the id " + platform::quotedValue(id) +
               " must be 1 to 64 letters, digits, '-' and '_' (it names the topic pemvora/<id>)";
    }
    return {};
}

std::string checkDiscoveryPrefix(std::string_view prefix) {
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = prefix.find('/', start);
        // Without a further slash, slash is npos and the length far exceeds what is left, so
        // substr takes the rest. "home/ha" is checked as "home" and then "ha".
        if (!isIdText(prefix.substr(start, slash - start))) {
            return "the discovery prefix " + platform::quotedValue(prefix) +
                   " must be topic levels of letters, digits, '-' and '_' separated by '/'";
        }
        if (slash == std::string_view::npos) {
            return {};
        }
        // After a slash at the end, start equals the size: substr then gives an empty level, which
        // isIdText refuses, as it does the middle of "a//b".
        start = slash + 1;
    }
}

namespace {

// The host name as the first part of an id: lower case, each character an id may not hold as
// '_'; "pemvora" for no name.
std::string hostIdPart(std::string_view hostName) {
    // Works byte by byte and does not merge runs: "Bench.PC" becomes "bench_pc", and a two-byte
    // UTF-8 letter becomes two underscores.
    std::string part;
    for (const char c : hostName) {
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        part += isIdCharacter(lower) ? lower : '_';
    }
    return part.empty() ? "pemvora" : part;
}

// FNV-1a, 32 bits, as eight hexadecimal digits: a short, stable mark of a longer text.
std::string hashMark(std::string_view text) {
    std::uint32_t hash = 2166136261U;
    for (const char c : text) {
        // The cast gives bytes above 127 the same hash whether char is signed or not. The product
        // wraps at 32 bits, as the hash is defined.
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619U;
    }
    constexpr const char* kDigits = "0123456789abcdef";
    std::string mark(8, '0');
    // Fills in the digits from the last to the first, four bits at a time, so leading zeros stay
    // and the mark always has eight characters.
    for (std::size_t i = mark.size(); i-- > 0; hash >>= 4U) {
        mark[i] = kDigits[hash & 0xFU];
    }
    return mark;
}

}  // namespace

std::string defaultMqttId(std::string_view hostName, int portNumber) {
    const std::string port = "-com" + std::to_string(portNumber);
    // Only the host part is cut, so that the ports of one host stay distinct: "-com3" takes 5
    // characters and leaves the host 59.
    return hostIdPart(hostName).substr(0, kMaxIdLength - port.size()) + port;
}

std::string deviceMqttId(std::string_view hostName, std::string_view device) {
    // Keeps the path with its "/dev/" for the hash, since device loses that prefix below.
    const std::string_view path = device;
    constexpr std::string_view kDeviceFolder = "/dev/";
    if (device.substr(0, kDeviceFolder.size()) == kDeviceFolder) {
        device.remove_prefix(kDeviceFolder.size());
    }
    std::string part;
    for (const char c : device) {
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (isIdCharacter(lower)) {
            part += lower;
        } else if (!part.empty() && part.back() != '_') {
            part += '_';  // a run of others, a UTF-8 character say, as one
        }
    }
    while (!part.empty() && part.back() == '_') {
        part.pop_back();
    }
    if (part.empty()) {
        part = "device";
    }
    std::string id = hostIdPart(hostName) + "-" + part;
    // Compared with the name after "/dev/" is removed: "ttyusb0" differs from "ttyUSB0" and gets a
    // mark, while "meter_a" is unchanged and gets none.
    if (part != device) {
        // Making the name safe folded case or punctuation, so that /dev/Meter.A and /dev/meter_a
        // would both be "meter_a": the mark of the path as given keeps them apart. A name that
        // needed nothing keeps its plain id, the one it has always had.
        const std::string mark = hashMark(path);
        // The cut leaves 64 - 8 - 1 = 55 characters, so with the hyphen and the mark the id is at
        // most 64 long.
        return id.substr(0, kMaxIdLength - mark.size() - 1) + "-" + mark;
    }
    if (id.size() <= kMaxIdLength) {
        return id;
    }
    // Cut, the mark of the whole keeps apart two devices whose names differ only at the end
    // (…-if00-port0 and …-if00-port1).
    const std::string mark = hashMark(id);
    return id.substr(0, kMaxIdLength - mark.size() - 1) + "-" + mark;
}

// Unlike deviceMqttId this keeps upper case, so "Cell-1" and "cell-1" remain two alarms without a
// mark.
std::string alarmMqttId(std::string_view name) {
    if (isIdText(name) && name.size() <= kMaxIdLength) {
        return std::string(name);
    }
    // "V>14.6 for 2s" becomes "V_14_6_for_2s" here, before the mark is added.
    std::string part;
    for (const char c : name) {
        if (isIdCharacter(c)) {
            part += c;
        } else if (!part.empty() && part.back() != '_') {
            part += '_';
        }
    }
    while (!part.empty() && part.back() == '_') {
        part.pop_back();
    }
    if (part.empty()) {
        part = "alarm";
    }
    // Hashes the name as given, not the rewritten part, because different names can be rewritten
    // to the same text.
    const std::string mark = hashMark(name);
    part.resize(std::min(part.size(), kMaxIdLength - mark.size() - 1));
    while (part.back() == '_') {
        part.pop_back();
    }
    return part + "-" + mark;
}

std::optional<MqttOptions> mqttOptionsFromSettings(const platform::Settings& settings,
                                                   std::string& problem) {
    // Cleared first, because an empty problem is how the caller tells a missing section from a
    // faulty one when both return nullopt.
    problem.clear();
    if (!settings.hasSection(kSection)) {
        return std::nullopt;
    }
    // Sets the problem and returns the nullopt for the caller to pass on, so reading ends at the
    // first fault and no half-filled options get out.
    const auto fail = [&problem](std::string why) {
        problem = "[mqtt] " + std::move(why);
        return std::nullopt;
    };
    MqttOptions options;
    const std::optional<std::string> url = settings.value(kSection, "url");
    if (!url) {
        return fail("has no url");
    }
    if (std::string why = parseBrokerUrl(*url, options.broker); !why.empty()) {
        return fail(why);
    }
    // Only a missing key leaves the id empty, to be derived later; checkMqttId refuses an empty
    // text.
    if (const auto id = settings.value(kSection, "id")) {
        if (std::string why = checkMqttId(*id); !why.empty()) {
            return fail(why);
        }
        options.id = *id;
    }
    // A missing key keeps the default from MqttOptions, here and for the prefix below.
    if (const auto discovery = settings.value(kSection, "discovery")) {
        const std::optional<bool> on = platform::settingToBool(*discovery);
        if (!on) {
            return fail("discovery must be true or false, not " +
                        platform::quotedValue(*discovery));
        }
        options.discovery = *on;
    }
    if (const auto prefix = settings.value(kSection, "discovery-prefix")) {
        if (std::string why = checkDiscoveryPrefix(*prefix); !why.empty()) {
            return fail(why);
        }
        options.discoveryPrefix = *prefix;
    }
    // Both are taken over as text; whether the files exist is not checked here.
    options.passwordFile = settings.value(kSection, "password-file").value_or("");
    options.caFile = settings.value(kSection, "cafile").value_or("");
    return options;
}

}  // namespace pemvora::publish
