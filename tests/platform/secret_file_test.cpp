/*
 * Checks that readSecretFile returns a file's first line without its line end, or nullopt with a
 * reason in its error argument. The fixture keeps one file, named by process id. Each write
 * replaces its contents and returns the path to read, and the destructor removes it.
 */
#include "platform/secret_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace pemvora::platform {
namespace {

namespace fs = std::filesystem;

class SecretFileTest : public ::testing::Test {
protected:
    SecretFileTest()
        : path_(fs::temp_directory_path() / ("pemvora-secret-" + std::to_string(::getpid()))) {}
    ~SecretFileTest() override { fs::remove(path_); }

    std::string write(const std::string& bytes) {
        // The temporary stream closes at the end of this statement, so the bytes are written out
        // before the path is returned.
        std::ofstream(path_, std::ios::binary) << bytes;
        return path_.string();
    }

    fs::path path_;
};

TEST_F(SecretFileTest, TheFirstLineWithoutItsLineEnd) {
    struct Case {
        const char* bytes;
        const char* secret;
    };
    // Only the line end goes: the fourth case keeps the blank after "cret" and drops the second
    // line.
    const Case cases[] = {
        {"s3cret\n", "s3cret"},           {"s3cret", "s3cret"},
        {"s3cret\r\n", "s3cret"},         {"s3 cret \nsecond\n", "s3 cret "},
        {"p\xc3\xa4ss\n", "p\xc3\xa4ss"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(readSecretFile(write(c.bytes), error), c.secret) << c.bytes;
        EXPECT_EQ(error, "");
    }
}

TEST_F(SecretFileTest, SaysWhyWithoutTheContents) {
    std::string error;
    EXPECT_EQ(readSecretFile("/nonexistent/pass", error), std::nullopt);
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_EQ(readSecretFile(write("\nhidden\n"), error), std::nullopt);
    EXPECT_EQ(error, "its first line is empty");
    // A line of 5000 bytes is refused, and the message may not contain a single x of it.
    EXPECT_EQ(readSecretFile(write(std::string(5000, 'x')), error), std::nullopt);
    EXPECT_EQ(error.find('x'), std::string::npos) << error;
    EXPECT_EQ(readSecretFile(fs::temp_directory_path().string(), error), std::nullopt);
    EXPECT_EQ(error, "Is a directory");
}

}  // namespace
}  // namespace pemvora::platform
