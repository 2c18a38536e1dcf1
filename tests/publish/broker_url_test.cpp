#include "publish/broker_url.h"

#include <gtest/gtest.h>

namespace pemvora::publish {
namespace {

TEST(BrokerUrl, ReadsSchemeUserHostAndPort) {
    struct Case {
        const char* url;
        bool tls;
        const char* user;
        const char* host;
        int port;
        const char* text;
    };
    const Case cases[] = {
        {"mqtt://127.0.0.1:1884", false, "", "127.0.0.1", 1884, "mqtt://127.0.0.1:1884"},
        {"mqtt://broker.lan", false, "", "broker.lan", 1883, "mqtt://broker.lan:1883"},
        {"mqtts://broker.lan", true, "", "broker.lan", 8883, "mqtts://broker.lan:8883"},
        {"mqtts://ann@broker.lan:443/", true, "ann", "broker.lan", 443,
         "mqtts://ann@broker.lan:443"},
        {"mqtt://[::1]:1883", false, "", "::1", 1883, "mqtt://[::1]:1883"},
        {"mqtt://[::1]", false, "", "::1", 1883, "mqtt://[::1]:1883"},
        {"mqtt://h:65535", false, "", "h", 65535, "mqtt://h:65535"},
    };
    for (const Case& c : cases) {
        BrokerAddress address;
        ASSERT_EQ(parseBrokerUrl(c.url, address), "") << c.url;
        EXPECT_EQ(address.tls, c.tls) << c.url;
        EXPECT_EQ(address.user, c.user) << c.url;
        EXPECT_EQ(address.host, c.host) << c.url;
        EXPECT_EQ(address.port, c.port) << c.url;
        EXPECT_EQ(address.text(), c.text) << c.url;
    }
}

TEST(BrokerUrl, SaysWhatIsWrong) {
    struct Case {
        const char* url;
        const char* says;
    };
    const Case cases[] = {
        {"broker.lan", "is not a broker URL"},
        {"", "is not a broker URL"},
        {"http://broker.lan", "unknown scheme 'http'"},
        {"MQTT://broker.lan", "unknown scheme 'MQTT'"},
        {"mqtt://", "does not name a host"},
        {"mqtt://:1883", "does not name a host"},
        {"mqtt://broker.lan/topic", "does not name a host"},
        {"mqtt://broker.lan:0", "out of range"},
        {"mqtt://broker.lan:65536", "out of range"},
        {"mqtt://broker.lan:99999999999", "is not a number"},
        {"mqtt://broker.lan:18x3", "is not a number"},
        {"mqtt://broker.lan:", "is not a number"},
        {"mqtt://[::1", "no closing ']'"},
        {"mqtt://[::1]x", "more after the host"},
        {"mqtt://@broker.lan", "user name"},
    };
    for (const Case& c : cases) {
        BrokerAddress address;
        address.host = "untouched";
        const std::string problem = parseBrokerUrl(c.url, address);
        EXPECT_NE(problem.find(c.says), std::string::npos) << c.url << ": " << problem;
        EXPECT_EQ(address.host, "untouched") << c.url;
    }
}

TEST(BrokerUrl, RefusesAPasswordWithoutRepeatingIt) {
    for (const char* url : {"mqtt://ann:s3cret@broker.lan", "mqtts://ann:s3cret@broker.lan:8883",
                            "mqtt://:s3cret@broker.lan"}) {
        BrokerAddress address;
        const std::string problem = parseBrokerUrl(url, address);
        EXPECT_NE(problem.find("password"), std::string::npos) << problem;
        EXPECT_EQ(problem.find("s3cret"), std::string::npos) << problem;
    }
    // A password in a URL that is wrong in some other way too: the message names the fault and
    // repeats the rest of the URL, never the password.
    struct Case {
        const char* url;
        const char* says;
    };
    const Case others[] = {
        {"ann:s3cret@broker.lan", "'ann:***@broker.lan' is not a broker URL"},
        {"mqtt:/ann:s3cret@broker.lan", "'mqtt:***@broker.lan' is not a broker URL"},
        {"ftp://ann:s3cret@broker.lan", "unknown scheme 'ftp'"},
        {"ann:s3cret@broker.lan://x", "unknown scheme in the broker URL"},
        {"ann:s3cret@broker.lan://x@y", "unknown scheme in the broker URL"},
    };
    for (const Case& c : others) {
        BrokerAddress address;
        const std::string problem = parseBrokerUrl(c.url, address);
        EXPECT_NE(problem.find(c.says), std::string::npos) << c.url << ": " << problem;
        EXPECT_EQ(problem.find("s3cret"), std::string::npos) << problem;
    }
}

}  // namespace
}  // namespace pemvora::publish
