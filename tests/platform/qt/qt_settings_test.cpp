/*
 * Checks how readSettingsFile turns an INI file into settings looked up by section and key, and
 * how it reports a file it cannot use. The fixture writes each text to a numbered file in a
 * temporary folder, and the test reads it back and checks the settings together with the problem
 * text. A missing file leaves the problem empty, while one that does not parse or is not a regular
 * file fills it. Each test dereferences the settings, so the reader must return an object even
 * when it fails.
 */
#include "platform/qt/qt_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <fstream>

namespace pemvora::platform::qt {
namespace {

class QtSettingsTest : public ::testing::Test {
protected:
    QString write(const std::string& text) {
        // Counts up before use, so the first file is pemvora-1.conf and a later write leaves it
        // alone.
        QString path = folder_.filePath(QString("pemvora-%1.conf").arg(++files_));
        std::ofstream(path.toStdString(), std::ios::binary) << text;
        return path;
    }

private:
    QTemporaryDir folder_;
    int files_ = 0;
};

TEST_F(QtSettingsTest, ReadsEverySectionOnce) {
    const QString path = write(
        "top=1\n"
        "[mqtt]\n"
        "url=mqtt://ann@broker.lan:1884\n"
        "id=bench-2\n"
        "discovery=false\n"
        "note=a, b\n"
        "[port]\n"
        "reconnect=true\n");
    // Starts non-empty so that the check below proves the reader clears it.
    std::string problem = "stale";
    const auto settings = readSettingsFile(path, problem);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(settings->value("mqtt", "url"), "mqtt://ann@broker.lan:1884");
    EXPECT_EQ(settings->value("mqtt", "id"), "bench-2");
    EXPECT_EQ(settings->value("mqtt", "discovery"), "false");
    EXPECT_EQ(settings->value("mqtt", "note"), "a, b");
    EXPECT_EQ(settings->value("port", "reconnect"), "true");
    // A key above the first section header is found under the empty section name.
    EXPECT_EQ(settings->value("", "top"), "1");
}

TEST_F(QtSettingsTest, AMissingFileIsNoSettingsAndNoProblem) {
    std::string problem = "stale";
    const auto settings = readSettingsFile("/nonexistent/pemvora.conf", problem);
    EXPECT_EQ(problem, "");
    EXPECT_FALSE(settings->hasSection("mqtt"));
}

TEST_F(QtSettingsTest, AFileThatDoesNotParseIsNoSettingsAndSaysSo) {
    // In turn: a header without its closing bracket, a key without an equals sign, and a stray
    // line that spoils the sound section after it.
    for (const char* text : {"[mqtt\nurl=mqtt://a\n", "[mqtt]\nurl\n", "junk\n[mqtt]\nurl=x\n"}) {
        std::string problem;
        const QString path = write(text);
        const auto settings = readSettingsFile(path, problem);
        EXPECT_EQ(problem, path.toStdString() + " does not parse as an INI file") << text;
        EXPECT_FALSE(settings->hasSection("mqtt")) << text;
    }
}

// A FIFO (which would hold the reader until something writes to it), a device and a folder are
// never opened: no settings, and a problem that says what stands there.
TEST_F(QtSettingsTest, WhatIsNoRegularFileIsNotOpened) {
    const QTemporaryDir folder;
    const std::string fifo = folder.filePath("pemvora.conf").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string problem;
    };
    const Case cases[] = {
        {fifo, fifo + " is not a regular file"},
        {"/dev/zero", "/dev/zero is not a regular file"},
        {folder.path().toStdString(), folder.path().toStdString() + " is a directory"},
    };
    for (const Case& c : cases) {
        std::string problem;
        const auto settings = readSettingsFile(QString::fromStdString(c.path), problem);
        EXPECT_EQ(problem, c.problem);
        EXPECT_FALSE(settings->hasSection("mqtt"));
    }
}

}  // namespace
}  // namespace pemvora::platform::qt
