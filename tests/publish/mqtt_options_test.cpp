/*
 * Turns settings sections, host names, device paths and alarm names into MQTT options and ids, and
 * compares the results with fixed texts. The section tests fill a MemorySettings and hand it to
 * mqttOptionsFromSettings, which gives either options or an empty result with the reason in
 * `problem`. The id tests pass ids from defaultMqttId, deviceMqttId and alarmMqttId on to
 * checkMqttId, which answers an accepted id with an empty string and a refused one with the
 * reason, so makers and checker are held to the same rule.
 */
#include "publish/mqtt_options.h"

#include <gtest/gtest.h>

namespace pemvora::publish {
namespace {

TEST(MqttOptions, NoSectionMeansNoPublishing) {
    platform::MemorySettings settings;
    settings.set("port", "reconnect", "true");
    // Starts non-empty so that the check below can tell a string that was cleared from one that
    // was left alone. An absent section is no error, so no reason may remain in it.
    std::string problem = "stale";
    EXPECT_FALSE(mqttOptionsFromSettings(settings, problem));
    EXPECT_EQ(problem, "");
}

TEST(MqttOptions, ReadsEveryKeyOfTheSection) {
    platform::MemorySettings settings;
    // One URL feeds three of the checks below: the scheme mqtts turns TLS on, `ann` before the @
    // is the user and 8884 after the colon is the port.
    settings.set("mqtt", "url", "mqtts://ann@broker.lan:8884");
    settings.set("mqtt", "id", "bench-2");
    settings.set("mqtt", "password-file", "/home/ann/.mqtt-pass");
    settings.set("mqtt", "cafile", "/etc/lab-ca.pem");
    settings.set("mqtt", "discovery", "off");
    settings.set("mqtt", "discovery-prefix", "ha/lab");
    std::string problem;
    const auto options = mqttOptionsFromSettings(settings, problem);
    // ASSERT leaves the test here, because the lines below dereference the optional.
    ASSERT_TRUE(options) << problem;
    EXPECT_TRUE(options->broker.tls);
    EXPECT_EQ(options->broker.user, "ann");
    EXPECT_EQ(options->broker.port, 8884);
    EXPECT_EQ(options->id, "bench-2");
    EXPECT_EQ(options->passwordFile, "/home/ann/.mqtt-pass");
    EXPECT_EQ(options->caFile, "/etc/lab-ca.pem");
    // `off` is read as false, although the refusal of a bad value names just true and false.
    EXPECT_FALSE(options->discovery);
    EXPECT_EQ(options->discoveryPrefix, "ha/lab");
}

TEST(MqttOptions, DefaultsBesideTheUrl) {
    platform::MemorySettings settings;
    settings.set("mqtt", "url", "mqtt://127.0.0.1");
    std::string problem;
    const auto options = mqttOptionsFromSettings(settings, problem);
    ASSERT_TRUE(options) << problem;
    // An id that is not given comes back empty and without complaint; the key given with an empty
    // value is refused, as the next test shows.
    EXPECT_EQ(options->id, "");
    EXPECT_TRUE(options->discovery);
    EXPECT_EQ(options->discoveryPrefix, "homeassistant");
    EXPECT_EQ(options->passwordFile, "");
}

TEST(MqttOptions, ASectionThatDoesNotParseSaysWhy) {
    struct Case {
        const char* key;  // nullptr: the section without keys
        const char* value;
        const char* says;
    };
    const Case cases[] = {
        {nullptr, "", "[mqtt] has no url"},
        {"url", "ftp://broker", "unknown scheme 'ftp'"},
        {"url", "mqtt://broker:70000", "out of range"},
        {"id", "bench/2", "the id 'bench/2'"},
        {"id", "", "the id ''"},
        {"discovery", "maybe", "discovery must be true or false, not 'maybe'"},
        {"discovery-prefix", "ha//x", "the discovery prefix 'ha//x'"},
        {"discovery-prefix", "ha/#", "the discovery prefix 'ha/#'"},
    };
    for (const Case& c : cases) {
        platform::MemorySettings settings;
        // Makes the section exist even when no key follows. Without it the first row would be the
        // case of no section at all, which gives no message.
        settings.addSection("mqtt");
        if (c.key != nullptr) {
            // A good url goes in first, so that the key of the row is the one thing wrong; in the
            // url rows the second set replaces it.
            settings.set("mqtt", "url", "mqtt://127.0.0.1");
            settings.set("mqtt", c.key, c.value);
        }
        std::string problem;
        EXPECT_FALSE(mqttOptionsFromSettings(settings, problem)) << c.says;
        EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
        // rfind from position 0 can match at the very start and nowhere else, so this checks that
        // the message begins with the section's name.
        EXPECT_EQ(problem.rfind("[mqtt] ", 0), 0u) << problem;
    }
}

// A value of thousands of characters is repeated cut, so that the message stays one line.
TEST(MqttOptions, AValueLongerThanALineIsCutInTheMessage) {
    const std::string lots(5000, 'x');
    // The url rows put the long text where different parts of the message would repeat it: no
    // scheme at all, the scheme, the user with the port, the port alone. The last row is wrong
    // only in its final `/#`, which the cut takes away.
    const std::pair<const char*, std::string> cases[] = {
        {"url", lots},
        {"url", "ftp" + lots + "://broker"},
        {"url", "mqtt://" + lots + "@broker:" + lots},
        {"url", "mqtt://broker:" + lots},
        {"id", lots},
        {"discovery", lots},
        {"discovery-prefix", lots + "/#"},
    };
    for (const auto& [key, value] : cases) {
        platform::MemorySettings settings;
        settings.addSection("mqtt");
        settings.set("mqtt", "url", "mqtt://127.0.0.1");
        settings.set("mqtt", key, value);
        std::string problem;
        EXPECT_FALSE(mqttOptionsFromSettings(settings, problem)) << key;
        EXPECT_LT(problem.size(), 160U) << problem;
        // The cut shows as an ellipsis just before the closing quote, with the beginning of the
        // value still in front of it.
        EXPECT_NE(problem.find("xxxx…'"), std::string::npos) << problem;
    }
}

TEST(MqttOptions, DefaultIdIsTheHostAndThePort) {
    EXPECT_EQ(defaultMqttId("benchpc", 3), "benchpc-com3");
    EXPECT_EQ(defaultMqttId("BenchPC", 12), "benchpc-com12");
    EXPECT_EQ(defaultMqttId("lab.example+1", 1), "lab_example_1-com1");
    EXPECT_EQ(defaultMqttId("", 1), "pemvora-com1");
    // The host gives way, not the port: `-com20` takes 6 of the 64 characters, so 58 of the 100
    // h's stay.
    const std::string id = defaultMqttId(std::string(100, 'h'), 20);
    EXPECT_EQ(id.size(), 64u);
    EXPECT_EQ(id.substr(58), "-com20");
    EXPECT_EQ(checkMqttId(id), "");
}

// A name already safe is its own id; any other is made safe and marked with the FNV-1a 32-bit
// hash of the path (worked out apart from the program), so that names that fold together keep
// ids of their own.
TEST(MqttOptions, ADevicesIdIsTheHostAndTheDevice) {
    // `/dev/` is dropped, letters become small, and a run of other characters becomes one `_`,
    // with none left at the ends: `Bench Meter (left)` ends as `bench_meter_left`. Meter.A,
    // meter.a and METER_A all fold to meter_a, so the hash alone tells them apart. When nothing is
    // left, as for `/dev/` itself, the word `device` stands in.
    const struct {
        const char* device;
        const char* id;
    } cases[] = {
        {"/dev/meter_a", "benchpc-meter_a"},
        {"/dev/Meter.A", "benchpc-meter_a-8bcb2dfe"},
        {"/dev/meter.a", "benchpc-meter_a-79e3bd3e"},
        {"/dev/METER_A", "benchpc-meter_a-02b4c22b"},
        {"/dev/meter_", "benchpc-meter-61eff228"},
        {"/dev/ttyusb0", "benchpc-ttyusb0"},
        {"/dev/ttyUSB0", "benchpc-ttyusb0-09dc2083"},
        {"usb-1a86_usb_serial-if00-port0", "benchpc-usb-1a86_usb_serial-if00-port0"},
        {"usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
         "benchpc-usb-ftdi_ft232r_usb_uart_a50285bi-if00-port0-a13d54d2"},
        {"/dev/pts/3", "benchpc-pts_3-9cc5dd2d"},
        {"/home/ann/meters/Bench Meter (left)",
         "benchpc-home_ann_meters_bench_meter_left-5a958778"},
        {"/tmp/\xe7\x94\xb5\xe8\xa1\xa8/COM1", "benchpc-tmp_com1-01b24618"},
        {"/dev/", "benchpc-device-d1b18cde"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(deviceMqttId("BenchPC", c.device), c.id) << c.device;
        EXPECT_EQ(checkMqttId(deviceMqttId("BenchPC", c.device)), "") << c.device;
    }
    EXPECT_EQ(deviceMqttId("", "/dev/ttyacm1"), "pemvora-ttyacm1");
}

TEST(MqttOptions, ALongDevicesIdIsCutButStaysItsOwn) {
    // Host and hyphen take 41 of the 64 characters, which leaves 23 for a device name of 48 or
    // more. The two names of a pair differ in their last character, so a plain cut would give both
    // ports the same id.
    const std::string host(40, 'h');
    for (const char* name : {"usb-prolific_technology_inc_usb-serial-if0",
                             "usb-Prolific_Technology_Inc._USB-Serial-if00"}) {
        const std::string port0 = deviceMqttId(host, std::string(name) + "-port0");
        const std::string port1 = deviceMqttId(host, std::string(name) + "-port1");
        EXPECT_EQ(port0.size(), 64u) << port0;
        EXPECT_EQ(checkMqttId(port0), "") << port0;
        EXPECT_EQ(port0.substr(0, 41), host + "-") << port0;
        EXPECT_NE(port0, port1);
        EXPECT_EQ(port0, deviceMqttId(host, std::string(name) + "-port0"))
            << "the same device gets the same id on every run";
    }
}

TEST(MqttOptions, IdsAndPrefixesAreSingleSafeTopicLevels) {
    for (const char* good : {"benchpc-com3", "A_1"}) {
        EXPECT_EQ(checkMqttId(good), "") << good;
    }
    for (const char* bad : {"", "a/b", "a+b", "a#", "a b", "\xe7\x94\xb5"}) {
        EXPECT_NE(checkMqttId(bad), "") << bad;
    }
    // One character more than the 64 that the cut ids above reach.
    EXPECT_NE(checkMqttId(std::string(65, 'a')), "");
    for (const char* good : {"homeassistant", "ha/lab", "a/b/c"}) {
        EXPECT_EQ(checkDiscoveryPrefix(good), "") << good;
    }
    // A prefix may have several levels, but an empty one is refused, be it the whole prefix or at
    // either end.
    for (const char* bad : {"", "/ha", "ha/", "ha+", "h a"}) {
        EXPECT_NE(checkDiscoveryPrefix(bad), "") << bad;
    }
}

// An alarm's id is one topic level and an object id Home Assistant takes ([a-zA-Z0-9_-]): a
// name with a '.', or a rule named by its own text, is made so and marked with the FNV-1a hash
// of the name, so that cell.low and cell_low stay apart.
TEST(AlarmMqttId, ASafeNameAsItIsAnyOtherMadeSafeAndMarked) {
    // The name has 64 characters already, but its dot calls for the mark. Hyphen and hash take 9,
    // so 55 stay of the name: `a_` and 53 of the 62 b's.
    const std::string longName = "a." + std::string(62, 'b');
    const struct {
        std::string name;
        std::string id;
    } cases[] = {
        {"overcharge", "overcharge"},
        {"Cell-1_b", "Cell-1_b"},
        {"cell.low", "cell_low-43181dcd"},
        {"V>14.6 for 2s", "V_14_6_for_2s-4bf0fd4e"},
        {"silent for 10s", "silent_for_10s-bbcca4d1"},
        {"V<3.1", "V_3_1-253cdc8d"},
        {longName, "a_" + std::string(53, 'b') + "-8d2147c2"},
    };
    for (const auto& c : cases) {
        const std::string id = alarmMqttId(c.name);
        EXPECT_EQ(id, c.id) << c.name;
        EXPECT_LE(id.size(), 64U) << c.name;
        EXPECT_TRUE(checkMqttId(id).empty()) << c.name << ": " << checkMqttId(id);
    }
    EXPECT_NE(alarmMqttId("cell.low"), alarmMqttId("cell_low"));
}

}  // namespace
}  // namespace pemvora::publish
