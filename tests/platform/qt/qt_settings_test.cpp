#include "platform/qt/qt_settings.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

namespace pemvora::platform::qt {
namespace {

// The window's settings file is pemvora/pemvora.conf in the user's configuration folder, which
// XDG_CONFIG_HOME names when set (app::readSettingsFile reads it, on both systems alike).
TEST(QtSettingsTest, TheFileIsInTheConfigurationFolder) {
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/pemvora-config-of-a-test");
    EXPECT_EQ(userSettingsPath(), QString("/tmp/pemvora-config-of-a-test/pemvora/pemvora.conf"));
    if (wasSet) {
        qputenv("XDG_CONFIG_HOME", saved);
    } else {
        qunsetenv("XDG_CONFIG_HOME");
    }
}

}  // namespace
}  // namespace pemvora::platform::qt
