// The window's settings file on Windows: the same INI keys as on Linux, read into the run plan.
#include "app/win32/user_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pemvora::app::win32 {
namespace {

namespace fs = std::filesystem;

// Each test gets a directory named after the run's random seed and the test's own name, so the
// tests below do not write over each other's files.
class SettingsFile : public ::testing::Test {
protected:
    SettingsFile() {
        dir_ = fs::temp_directory_path() /
               ("pemvora-settings-" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    ~SettingsFile() override {
        // With an error code a failed removal is ignored; the throwing overload would end the
        // program from inside a destructor.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    // Replaces the whole file. Binary mode keeps line ends as given: in text mode Windows would
    // turn "\n" into "\r\n" and the LF case would go untested. The temporary stream closes at the
    // end of its statement, so the text is on disk before the path is returned.
    fs::path write(const std::string& text) {
        fs::path path = dir_ / L"pemvora.conf";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }
    fs::path dir_;
};

TEST_F(SettingsFile, ReconnectFromThePortSection) {
    std::vector<std::string> warnings;
    EXPECT_TRUE(planFromSettingsFile(write("[port]\r\nreconnect=true\r\n"), warnings).reconnect);
    EXPECT_TRUE(warnings.empty());
    EXPECT_FALSE(planFromSettingsFile(write("[port]\nreconnect=no\n"), warnings).reconnect);
    EXPECT_TRUE(warnings.empty());
}

TEST_F(SettingsFile, NoFileIsNoSettings) {
    std::vector<std::string> warnings;
    const RunPlan plan = planFromSettingsFile(dir_ / L"none.conf", warnings);
    EXPECT_FALSE(plan.reconnect);
    EXPECT_TRUE(warnings.empty());
}

// A file that does not parse is left out whole, and said once.
TEST_F(SettingsFile, AFileThatDoesNotParseIsSaidOnceAndLeftOut) {
    std::vector<std::string> warnings;
    const RunPlan plan = planFromSettingsFile(write("[port]\nreconnect=true\n[mqtt\n"), warnings);
    EXPECT_FALSE(plan.reconnect);
    // Stops the test here if the count is wrong, before warnings[0] is read.
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_NE(warnings[0].find("pemvora.conf:3: does not parse as an INI file"), std::string::npos)
        << warnings[0];
    EXPECT_NE(warnings[0].find("starting without it"), std::string::npos) << warnings[0];
}

TEST_F(SettingsFile, TheBrokerIsLeftOutAndSaidSo) {
    std::vector<std::string> warnings;
    const RunPlan plan = planFromSettingsFile(
        write("[port]\nreconnect=true\n[mqtt]\nurl=mqtt://127.0.0.1:1883\n"), warnings);
    // Unlike a syntax error, a section left out does not affect [port].
    EXPECT_TRUE(plan.reconnect);
    EXPECT_FALSE(plan.publishing.has_value());
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_NE(warnings[0].find("[mqtt] section is left out"), std::string::npos) << warnings[0];
}

}  // namespace
}  // namespace pemvora::app::win32
