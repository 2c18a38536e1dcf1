/*
 * Runs SystemFiles against a real temporary folder and checks the rules for a log file: it is
 * created once and never emptied, opened only if it exists, written in whole lines ending in CR
 * LF, and held by one writer at a time. The fixture's helpers read the bytes back independently.
 * The remaining tests cover the fixed error texts, the choice and preparation of the log folder,
 * and NoFiles, which refuses every request.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "files_fixture.h"
#include "platform/testing/temp_directory.h"

namespace pemvora::platform {
namespace {

namespace fs = std::filesystem;

TEST_F(SystemFilesTest, TheLogFolderIsTheOneGiven) {
    EXPECT_EQ(files.logDirectory(), dir.string());
    files.setLogDirectory("/srv/meter");
    EXPECT_EQ(files.logDirectory(), "/srv/meter");
}

TEST_F(SystemFilesTest, CreatesAnEmptyFileButNeverEmptiesOne) {
    EXPECT_FALSE(files.exists(path));
    ASSERT_TRUE(files.createEmpty(path));
    EXPECT_TRUE(files.exists(path));
    EXPECT_EQ(fs::file_size(path), 0U);

    write("kept\r\n");
    // An existing file is reported as an error and its bytes stay, so a second create can't wipe a
    // log already begun.
    EXPECT_EQ(files.createEmpty(path).error, std::errc::file_exists);
    EXPECT_EQ(contents(), "kept\r\n");
    // Below a file no folder can be made.
    EXPECT_EQ(files.createEmpty((fs::path(path) / "x.csv").string()).error,
              std::errc::not_a_directory);
}

TEST_F(SystemFilesTest, MakesTheMissingLogFolderOnFirstUse) {
    const fs::path folder = dir / "Documents" / "Pemvora";
    // Neither Documents nor Pemvora exists yet, so createEmpty has to make both levels.
    files.setLogDirectory(folder.string());
    const std::string inFolder = (folder / "QUMA2024315.csv").string();
    ASSERT_TRUE(files.createEmpty(inFolder));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::file_size(inFolder), 0U);
    EXPECT_FALSE(files.createEmpty(inFolder)) << "it stands now and is never emptied";
}

TEST_F(SystemFilesTest, AppendsWholeLinesWithCrLf) {
    ASSERT_TRUE(files.createEmpty(path));
    auto file = open(path);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->isEmpty());
    // Bytes above 0x7F must reach the disk as given, with no change of encoding.
    EXPECT_TRUE(file->writeLine("\xCA\xB1,1"));
    EXPECT_FALSE(file->isEmpty());
    // An empty line still writes its CR LF, which shows as the doubled line end in the expected
    // contents.
    EXPECT_TRUE(file->writeLine(""));
    file->close();
    // After close() the object is still there but refuses lines, and nothing of this one shows up
    // in the file.
    EXPECT_FALSE(file->writeLine("after close"));
    // Opening again continues after the existing lines instead of starting the file over.
    file = open(path);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->writeLine("2"));
    // Destroying the file without close() must leave its last line on disk too.
    file.reset();
    EXPECT_EQ(contents(), "\xCA\xB1,1\r\n\r\n2\r\n");
}

TEST_F(SystemFilesTest, OpensOnlyExistingRegularFilesAndSaysWhyNot) {
    EXPECT_EQ(open(path), nullptr);
    EXPECT_EQ(openError, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(files.exists(path)) << "an open never creates the file";
    // The folder exists but is no regular file, so the reason differs from that for a missing
    // path.
    EXPECT_EQ(open(dir.string()), nullptr);
    EXPECT_EQ(openError, std::errc::is_a_directory);
    write("x\r\n");
    ASSERT_NE(open(path), nullptr);
    // openError still held the folder's error, so a successful open has to clear it.
    EXPECT_FALSE(openError);
}

TEST(FileErrorText, TheSameWordsInEveryLocale) {
    // FileFault values convert to std::error_code, so the program's own faults go through the same
    // function as system errors.
    struct Case {
        std::error_code error;
        const char* text;
    } const cases[] = {
        {std::make_error_code(std::errc::is_a_directory), "is a directory"},
        {std::make_error_code(std::errc::permission_denied), "permission denied"},
        {std::make_error_code(std::errc::no_space_on_device), "no space left on device"},
        {std::make_error_code(std::errc::file_too_large), "file too large"},
        {std::make_error_code(std::errc::operation_not_permitted), "operation not permitted"},
        {std::make_error_code(std::errc::read_only_file_system), "read-only file system"},
        {FileFault::NotARegularFile, "not a regular file"},
        {FileFault::Locked, "locked by another program"},
    };
    for (const Case& c : cases) {
        // message() can differ between libraries and locales, so it appears only in the failure
        // output and is never compared.
        EXPECT_EQ(fileErrorText(c.error), c.text) << c.error.message();
    }
}

TEST_F(SystemFilesTest, AnOpenFileIsLockedAgainstWritersButNotReaders) {
    write("header\r\n");
    auto file = open(path);
    ASSERT_NE(file, nullptr);

    // Both opens come from this one process, so the lock has to hold between two handles of the
    // same process as well.
    EXPECT_EQ(open(path), nullptr) << "a second writer must not get in";
    EXPECT_EQ(openError, FileFault::Locked);
    EXPECT_EQ(contents(), "header\r\n") << "readers still read";

    // close() alone must free the lock, as the object itself lives on to the end of the test.
    file->close();
    EXPECT_NE(open(path), nullptr) << "closing releases the lock";
}

// Where the log goes unless a folder is named: beside the executable only while this process
// may create files there. (A folder that exists but refuses writing needs an unprivileged
// user; the installed-copy test runs one.)
// A torn part that an earlier write left (here: a file that does not end its last line) is
// put on a line of its own before the next line, so that line stays whole.
TEST_F(SystemFilesTest, ALineAfterATornPartStartsOnALineOfItsOwn) {
    write("header\r\n1,2,");
    auto file = open(path);
    ASSERT_NE(file, nullptr);
    // The missing line end is added once, before the first new line; "4" then follows "3"
    // directly.
    EXPECT_TRUE(file->writeLine("3"));
    EXPECT_TRUE(file->writeLine("4"));
    file.reset();
    EXPECT_EQ(contents(), "header\r\n1,2,\r\n3\r\n4\r\n");
}

TEST(DefaultLogDirectory, BesideTheExecutableOnlyWhereItCanWrite) {
    const testing::TempDirectory temp("pemvora-files");
    const fs::path& scratch = temp.root();
    // This folder is only named here and not created, so the last check can tell whether choosing
    // a default made it.
    const std::string documents = (scratch / "Documents").string();
    const std::string aFile = (scratch / "pemvora").string();
    // The unnamed stream is destroyed at the end of the statement, which closes the file before it
    // is used.
    std::ofstream(aFile) << "x";
    // An executable folder that is empty, missing or really a file falls back to Pemvora under the
    // documents folder.
    const struct {
        const char* name;
        std::string executableDir;
        std::string expected;
    } cases[] = {
        {"writable folder", scratch.string(), scratch.string()},
        {"unknown folder", "", documents + kPathSeparator + "Pemvora"},
        {"missing folder", (scratch / "gone").string(), documents + kPathSeparator + "Pemvora"},
        {"a file", aFile, documents + kPathSeparator + "Pemvora"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(defaultLogDirectory(c.executableDir, documents), c.expected) << c.name;
    }
    EXPECT_FALSE(fs::exists(documents)) << "the documents folder is made on first use only";
}

TEST(PrepareLogDirectory, CreatesWhatIsMissingAndRefusesAFile) {
    const testing::TempDirectory temp("pemvora-files");
    const fs::path& scratch = temp.root();
    const std::string aFile = (scratch / "QUMA2024315.csv").string();
    std::ofstream(aFile) << "x";
    const struct {
        const char* name;
        std::string dir;
        std::string problem;
    } cases[] = {
        {"existing folder", scratch.string(), ""},
        // (Never "com1": on Windows that names a serial port in every folder.)
        {"missing folders", (scratch / "meters" / "bench1").string(), ""},
        {"a file", aFile, "is a file, not a folder"},
        {"below a file", (fs::path(aFile) / "bench1").string(),
         "cannot create it: " + std::make_error_code(std::errc::not_a_directory).message()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(prepareLogDirectory(c.dir), c.problem) << c.name;
        // An empty problem text stands for success, and the folder must exist in just those cases.
        EXPECT_EQ(fs::is_directory(c.dir), c.problem.empty()) << c.name;
    }
}

TEST(NoFiles, HasNothingAndTakesNothing) {
    NoFiles files;
    std::error_code error;
    // Even the root folder is reported as missing, so the answer does not come from the disk.
    EXPECT_FALSE(files.exists("/"));
    EXPECT_FALSE(files.createEmpty("/tmp/x"));
    EXPECT_EQ(files.openForAppend("/tmp/x", error), nullptr);
    // The refused open has to set the error, so that a caller has a reason to report along with
    // the null pointer.
    EXPECT_TRUE(error);
}

}  // namespace
}  // namespace pemvora::platform
