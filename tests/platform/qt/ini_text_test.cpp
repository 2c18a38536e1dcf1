// The INI reader for systems without Qt against QSettings itself: for each text, the same
// sections, keys and values, and a failure to parse for the same texts.
#include "platform/ini_text.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <fstream>
#include <memory>
#include <string>

#include "platform/qt/qt_conversions.h"
#include "platform/testing/temp_directory.h"

namespace pemvora::platform {
namespace {

// A value as the file wrote it: QSettings splits "a, b" into a list.
QString textOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(", ");
    }
    return value.toString();
}

void copyGroup(QSettings& file, const QString& group, MemorySettings& settings) {
    const std::string section = group == "General" ? std::string() : qt::toStdString(group);
    settings.addSection(section);
    for (const QString& key : file.childKeys()) {
        const QVariant value = file.value(key);
        if (value.isValid()) {
            settings.set(section, qt::toStdString(key), qt::toStdString(textOf(value)));
        }
    }
}

// The file as QSettings reads it; `parses` false, and no settings, when it says FormatError.
std::unique_ptr<MemorySettings> readByQt(const std::string& path, bool& parses) {
    auto settings = std::make_unique<MemorySettings>();
    QSettings file(QString::fromStdString(path), QSettings::IniFormat);
    // The file is parsed at the first look into it, so its status is known only after that.
    if (!file.childKeys().isEmpty()) {
        copyGroup(file, "General", *settings);
    }
    for (const QString& group : file.childGroups()) {
        file.beginGroup(group);
        copyGroup(file, group, *settings);
        file.endGroup();
    }
    parses = file.status() != QSettings::FormatError;
    return parses ? std::move(settings) : std::make_unique<MemorySettings>();
}

// One section and key to look up in both readers' results; an empty section stands for keys
// outside any named section.
struct Probe {
    const char* section;
    const char* key;
};
// Each probe is asked of every text, so most lookups are for absent keys, and the readers must
// agree on those too.
constexpr Probe kProbes[] = {
    {"port", "reconnect"}, {"mqtt", "url"},        {"mqtt", "user"},
    {"", "top"},           {"test", "start-when"}, {"mqtt", "topic"},
};

TEST(IniText, ReadsAsQSettingsDoes) {
    const char* texts[] = {
        "",
        "[port]\nreconnect=true\n",
        "  [port]  \n  reconnect = true  \n",
        "; a comment\n\n[mqtt]\nurl=mqtt://127.0.0.1:1883\nuser = me ; who\n",
        "top=1\n[General]\n[mqtt]\nurl=\"mqtt://a;b\"\n",
        "[mqtt]\ntopic=a,b , c\n",
        "[mqtt]\ntopic=\"a, b\"\n",
        "[mqtt]\nuser=\"say \\\"hi\\\"\"\n",
        "[test]\r\nstart-when=V > 3.5\r\n",
        "[port]\nreconnect=\n",
        "[port]\nreconnect=true\n[port]\nreconnect=false\n",
        "[empty]\n",
        // '#' starts no comment: the line is a key, whose name holds the '#'.
        "[port]\n# reconnect=true\nreconnect=false\n",
        "[port]\n#reconnect=true\n",
        "[port]\nreconnect=true # yes\n",
        // What follows a section's ']' is ignored; a line of an empty key sets nothing.
        "[port] the meter\nreconnect=true\n",
        "[port]\n=1\nreconnect=true\n",
        // Lines that end in a CR alone.
        "[port]\rreconnect=true\r[test]\rstart-when=A>1\r",
    };
    testing::TempDirectory dir;
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const std::string path = dir.path("pemvora.conf");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        bool qtParses = false;
        const auto byQt = readByQt(path, qtParses);
        std::string problem;
        const auto ours = parseIniText(text, problem);
        EXPECT_EQ(problem.empty(), qtParses) << problem;
        for (const Probe& probe : kProbes) {
            EXPECT_EQ(ours->value(probe.section, probe.key), byQt->value(probe.section, probe.key))
                << probe.section << "/" << probe.key;
            EXPECT_EQ(ours->hasSection(probe.section), byQt->hasSection(probe.section))
                << probe.section;
        }
    }
}

TEST(IniText, ALineThatIsNoSettingFailsTheWholeFile) {
    for (const char* text :
         {"[port\nreconnect=true\n", "[port]\nreconnect true\n", "[port]\nreconnect=true\njunk\n",
          "# a comment?\n", "[port]\nreconnect=true\n# the bench\n"}) {
        std::string problem;
        const auto settings = parseIniText(text, problem);
        EXPECT_FALSE(problem.empty()) << text;
        // QSettings, too, reads none of these.
        bool qtParses = true;
        testing::TempDirectory dir;
        const std::string path = dir.path("pemvora.conf");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        readByQt(path, qtParses);
        EXPECT_FALSE(qtParses) << text;
        EXPECT_FALSE(settings->hasSection("port")) << text;
        EXPECT_EQ(settings->value("port", "reconnect"), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace pemvora::platform
