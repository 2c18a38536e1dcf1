/*
 * Gives each file test a SystemFiles object that logs to a temporary folder, with helpers that
 * read and write the file at path directly, without going through the code under test.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>

#include "platform/files.h"
#include "platform/testing/temp_directory.h"

namespace pemvora::platform {

// A fresh directory of its own for each test.
class SystemFilesTest : public ::testing::Test {
protected:
    SystemFilesTest() : dir(temp.root()), files(dir.string()) {
        path = (dir / "QUMA2024315.csv").string();
    }

    [[nodiscard]] std::string contents() const {
        // Binary mode here and in write() keeps CR LF as it is on disk; text mode would translate
        // line ends on Windows.
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void write(const std::string& bytes) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // Opens `at` for appending; openError says why not.
    std::unique_ptr<AppendFile> open(const std::string& at) {
        return files.openForAppend(at, openError);
    }

    std::error_code openError;

    // temp, dir and files are each built from the one before, so this order must stay.
    testing::TempDirectory temp{"pemvora-files"};
    std::filesystem::path dir;
    SystemFiles files;
    std::string path;
};

}  // namespace pemvora::platform
