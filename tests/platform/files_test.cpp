#include "platform/files.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/testing/as_nobody.h"
#include "platform/testing/temp_directory.h"

namespace pemvora::platform {
namespace {

namespace fs = std::filesystem;

// A fresh directory of its own for each test.
class PosixFilesTest : public ::testing::Test {
protected:
    PosixFilesTest() : dir(temp.root()), files(dir.string()) {
        path = (dir / "QUMA2024315.csv").string();
    }

    [[nodiscard]] std::string contents() const {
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

    testing::TempDirectory temp{"pemvora-files"};
    fs::path dir;
    PosixFiles files;
    std::string path;
};

TEST_F(PosixFilesTest, TheLogFolderIsTheOneGiven) {
    EXPECT_EQ(files.logDirectory(), dir.string());
    files.setLogDirectory("/srv/meter");
    EXPECT_EQ(files.logDirectory(), "/srv/meter");
}

TEST_F(PosixFilesTest, CreatesAnEmptyFileButNeverEmptiesOne) {
    EXPECT_FALSE(files.exists(path));
    ASSERT_TRUE(files.createEmpty(path));
    EXPECT_TRUE(files.exists(path));
    EXPECT_EQ(fs::file_size(path), 0U);

    write("kept\r\n");
    EXPECT_EQ(files.createEmpty(path).error, std::errc::file_exists);
    EXPECT_EQ(contents(), "kept\r\n");
    // Below a file no folder can be made.
    EXPECT_EQ(files.createEmpty(path + "/x.csv").error, std::errc::not_a_directory);
}

TEST_F(PosixFilesTest, MakesTheMissingLogFolderOnFirstUse) {
    const fs::path folder = dir / "Documents" / "Pemvora";
    files.setLogDirectory(folder.string());
    const std::string inFolder = (folder / "QUMA2024315.csv").string();
    ASSERT_TRUE(files.createEmpty(inFolder));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(fs::file_size(inFolder), 0U);
    EXPECT_FALSE(files.createEmpty(inFolder)) << "it stands now and is never emptied";
}

TEST_F(PosixFilesTest, AppendsWholeLinesWithCrLf) {
    ASSERT_TRUE(files.createEmpty(path));
    auto file = open(path);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->isEmpty());
    EXPECT_TRUE(file->writeLine("\xCA\xB1,1"));
    EXPECT_FALSE(file->isEmpty());
    EXPECT_TRUE(file->writeLine(""));
    file->close();
    EXPECT_FALSE(file->writeLine("after close"));
    file = open(path);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->writeLine("2"));
    file.reset();
    EXPECT_EQ(contents(), "\xCA\xB1,1\r\n\r\n2\r\n");
}

TEST_F(PosixFilesTest, OpensOnlyExistingRegularFilesAndSaysWhyNot) {
    EXPECT_EQ(open(path), nullptr);
    EXPECT_EQ(openError, std::errc::no_such_file_or_directory);
    EXPECT_FALSE(files.exists(path)) << "an open never creates the file";
    EXPECT_EQ(open(dir.string()), nullptr);
    EXPECT_EQ(openError, std::errc::is_a_directory);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_TRUE(files.exists(path));
    EXPECT_EQ(open(path), nullptr);
    EXPECT_EQ(openError, FileFault::NotARegularFile);
    ASSERT_TRUE(fs::remove(path));
    write("x\r\n");
    ASSERT_NE(open(path), nullptr);
    EXPECT_FALSE(openError);
}

TEST(FileErrorText, TheSameWordsInEveryLocale) {
    struct Case {
        std::error_code error;
        const char* text;
    } const cases[] = {
        {std::make_error_code(std::errc::is_a_directory), "is a directory"},
        {std::make_error_code(std::errc::permission_denied), "permission denied"},
        {std::make_error_code(std::errc::no_space_on_device), "no space left on device"},
        {std::make_error_code(std::errc::file_too_large), "file too large"},
        {std::make_error_code(std::errc::operation_not_permitted), "operation not permitted"},
        {std::error_code(EROFS, std::system_category()), "read-only file system"},
        {FileFault::NotARegularFile, "not a regular file"},
        {FileFault::Locked, "locked by another program"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileErrorText(c.error), c.text) << c.error.message();
    }
}

TEST_F(PosixFilesTest, AnOpenFileIsLockedAgainstWritersButNotReaders) {
    write("header\r\n");
    auto file = open(path);
    ASSERT_NE(file, nullptr);

    EXPECT_EQ(open(path), nullptr) << "a second writer must not get in";
    EXPECT_EQ(openError, FileFault::Locked);
    const int other = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
#ifdef F_OFD_GETLK
    ASSERT_EQ(::fcntl(other, F_OFD_GETLK, &probe), 0);
    EXPECT_EQ(probe.l_type, F_WRLCK) << "another program sees the write lock";
#endif
    ::close(other);
    EXPECT_EQ(contents(), "header\r\n") << "readers still read";

    file->close();
    EXPECT_NE(open(path), nullptr) << "closing releases the lock";
}

// A line that does not fit (here the file size limit stands in for a full disk) is taken back
// whole. Runs in a child process, since the limit holds for the whole process.
TEST_F(PosixFilesTest, AShortWriteIsCutBack) {
    const std::string before = "header\r\n1\r\n";
    write(before);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{before.size() + 5, before.size() + 5};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            ::_exit(3);
        }
        auto file = open(path);
        if (!file) {
            ::_exit(4);
        }
        const FileResult written = file->writeLine("a line longer than five bytes");
        const bool shortLineFits = static_cast<bool>(file->writeLine("ab"));
        ::_exit(written.error == std::errc::file_too_large && !written.cutBackError && shortLineFits
                    ? 0
                    : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(contents(), before + "ab\r\n");
}

// Where the log goes unless a folder is named: beside the executable only while this process
// may create files there. (A folder that exists but refuses writing needs an unprivileged
// user; the installed-copy test runs one.)
// A torn part that an earlier write left (here: a file that does not end its last line) is
// put on a line of its own before the next line, so that line stays whole.
TEST_F(PosixFilesTest, ALineAfterATornPartStartsOnALineOfItsOwn) {
    write("header\r\n1,2,");
    auto file = open(path);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->writeLine("3"));
    EXPECT_TRUE(file->writeLine("4"));
    file.reset();
    EXPECT_EQ(contents(), "header\r\n1,2,\r\n3\r\n4\r\n");
}

// The file's attribute flags (chattr), through the file system's own ioctl. False when the file
// system or the process's rights do not allow it; `why` then says so.
bool setAppendOnly(const std::string& path, bool on, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_APPEND_FL) : (flags & ~FS_APPEND_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (!done) {
        why = std::strerror(errno);
    }
    ::close(fd);
    return done;
}

// A file marked append-only (chattr +a) refuses every write that is not an append and every
// cut-back: its lines go in all the same, and after a short write the torn part it keeps is
// reported and set on a line of its own.
class AppendOnlyFileTest : public PosixFilesTest {
protected:
    void SetUp() override {
        write("header\r\n");
        std::string why;
        if (!setAppendOnly(path, true, why)) {
            GTEST_SKIP() << "this file system or user cannot mark a file append-only (chattr +a: "
                         << why << ") in " << dir;
        }
        marked = true;
    }
    ~AppendOnlyFileTest() override {
        std::string ignored;
        if (marked) {
            setAppendOnly(path, false, ignored);  // so that the folder can be removed
        }
    }
    bool marked = false;
};

TEST_F(AppendOnlyFileTest, LinesAreAppended) {
    {
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_LT(fd, 0) << "the mark holds: a write that is no append is refused";
        if (fd >= 0) {
            ::close(fd);
        }
    }
    auto file = open(path);
    ASSERT_NE(file, nullptr) << openError.message();
    EXPECT_TRUE(file->writeLine("1"));
    file.reset();
    file = open(path);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->writeLine("2"));
    file.reset();
    EXPECT_EQ(contents(), "header\r\n1\r\n2\r\n");
}

// Runs in a child process, since the file size limit holds for the whole process.
TEST_F(AppendOnlyFileTest, ATornPartThatCannotBeCutBackIsReportedAndEndedBeforeTheNextLine) {
    const std::size_t limit = std::string("header\r\n").size() + 5;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        auto file = open(path);
        if (!file) {
            ::_exit(3);
        }
        const rlimit small{limit, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) {
            ::_exit(4);
        }
        const FileResult torn = file->writeLine("a line longer than five bytes");
        const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
        if (::setrlimit(RLIMIT_FSIZE, &none) != 0) {
            ::_exit(5);
        }
        const bool next = static_cast<bool>(file->writeLine("ab"));
        ::_exit(torn.error == std::errc::file_too_large &&
                        torn.cutBackError == std::errc::operation_not_permitted && next
                    ? 0
                    : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(contents(), "header\r\na lin\r\nab\r\n");
}

TEST(DefaultLogDirectory, BesideTheExecutableOnlyWhereItCanWrite) {
    const testing::TempDirectory temp("pemvora-files");
    const fs::path& scratch = temp.root();
    const std::string documents = (scratch / "Documents").string();
    const std::string aFile = (scratch / "pemvora").string();
    std::ofstream(aFile) << "x";
    const struct {
        const char* name;
        std::string executableDir;
        std::string expected;
    } cases[] = {
        {"writable folder", scratch.string(), scratch.string()},
        {"unknown folder", "", documents + "/Pemvora"},
        {"missing folder", (scratch / "gone").string(), documents + "/Pemvora"},
        {"a file", aFile, documents + "/Pemvora"},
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
        {"missing folders", (scratch / "meters" / "com1").string(), ""},
        {"a file", aFile, "is a file, not a folder"},
        {"below a file", aFile + "/com1", "cannot create it: Not a directory"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(prepareLogDirectory(c.dir), c.problem) << c.name;
        EXPECT_EQ(fs::is_directory(c.dir), c.problem.empty()) << c.name;
    }
}

// A folder of root's (0700) as user nobody sees it, or one of ours made read-only when the test
// is not run by root; the check runs in a child, which can drop root for good.
TEST(PrepareLogDirectory, RefusesAFolderItCannotWrite) {
    const testing::TempDirectory temp("pemvora-files");
    const fs::path& scratch = temp.root();
    const bool root = ::geteuid() == 0;
    if (!root) {
        fs::permissions(scratch, fs::perms::owner_read | fs::perms::owner_exec);
    }
    const std::string seen = testing::runAsNobody([&] {
        return prepareLogDirectory(scratch.string()) + "; the log goes to " +
               defaultLogDirectory(scratch.string(), "/home/u/Documents");
    });
    EXPECT_EQ(seen,
              "cannot write into it: Permission denied; the log goes to /home/u/Documents/Pemvora");
    fs::permissions(scratch, fs::perms::owner_all);  // so that it can be removed
}

TEST(NoFiles, HasNothingAndTakesNothing) {
    NoFiles files;
    std::error_code error;
    EXPECT_FALSE(files.exists("/"));
    EXPECT_FALSE(files.createEmpty("/tmp/x"));
    EXPECT_EQ(files.openForAppend("/tmp/x", error), nullptr);
    EXPECT_TRUE(error);
}

}  // namespace
}  // namespace pemvora::platform
