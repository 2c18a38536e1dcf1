// The INI reader for systems without Qt against QSettings itself: for each text, the same
// sections, keys and values, and a failure to parse for the same texts.
#include "platform/ini_text.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <fstream>
#include <string>

#include "platform/qt/qt_settings.h"
#include "platform/testing/temp_directory.h"

namespace pemvora::platform {
namespace {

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
    };
    testing::TempDirectory dir;
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const std::string path = dir.path("pemvora.conf");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // QSettings reads it. Binary mode keeps the \r\n of one text as written.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        std::string qtProblem;
        const auto byQt = qt::readSettingsFile(QString::fromStdString(path), qtProblem);
        std::string problem;
        const auto ours = parseIniText(text, problem);
        // Only whether there is a problem has to agree; the wording may differ.
        EXPECT_EQ(problem.empty(), qtProblem.empty()) << problem << " / " << qtProblem;
        for (const Probe& probe : kProbes) {
            EXPECT_EQ(ours->value(probe.section, probe.key), byQt->value(probe.section, probe.key))
                << probe.section << "/" << probe.key;
            EXPECT_EQ(ours->hasSection(probe.section), byQt->hasSection(probe.section))
                << probe.section;
        }
    }
}

// Settings read before the bad line are dropped as well: the third text has a good reconnect=true
// above junk, yet no port section remains. The returned object can still be asked after a failure.
// A line starting with # fails too, as only the semicolon opens a comment.
TEST(IniText, ALineThatIsNoSettingFailsTheWholeFile) {
    for (const char* text : {"[port\nreconnect=true\n", "[port]\nreconnect true\n",
                             "[port]\nreconnect=true\njunk\n", "# a comment?\n"}) {
        std::string problem;
        const auto settings = parseIniText(text, problem);
        EXPECT_FALSE(problem.empty()) << text;
        EXPECT_FALSE(settings->hasSection("port")) << text;
        EXPECT_EQ(settings->value("port", "reconnect"), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace pemvora::platform
