// What only POSIX files do: FIFOs, open-file-description locks, the file size limit, the
// append-only mark and other users' rights.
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
#include <string>

#include "files_fixture.h"
#include "platform/files.h"
#include "platform/testing/as_nobody.h"
#include "platform/testing/temp_directory.h"

namespace pemvora::platform {
namespace {

namespace fs = std::filesystem;

TEST_F(SystemFilesTest, AFifoOfTheLogsNameIsNoRegularFile) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_TRUE(files.exists(path));
    EXPECT_EQ(open(path), nullptr);
    EXPECT_EQ(openError, FileFault::NotARegularFile);
}

TEST_F(SystemFilesTest, AnotherProgramSeesTheWriteLock) {
    write("header\r\n");
    auto file = open(path);
    ASSERT_NE(file, nullptr);
    const int other = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(other, 0);
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(other, F_OFD_GETLK, &probe), 0);
    EXPECT_EQ(probe.l_type, F_WRLCK);
    ::close(other);
}

TEST(FileErrorText, ASystemErrorNumberInGlibcsWords) {
    EXPECT_EQ(fileErrorText(std::error_code(EROFS, std::system_category())),
              "read-only file system");
}

// A line that does not fit (here the file size limit stands in for a full disk) is taken back
// whole. Runs in a child process, since the limit holds for the whole process.
TEST_F(SystemFilesTest, AShortWriteIsCutBack) {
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
class AppendOnlyFileTest : public SystemFilesTest {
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

}  // namespace
}  // namespace pemvora::platform
