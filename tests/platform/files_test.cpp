#include "platform/files.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace pemvora::platform {
namespace {

namespace fs = std::filesystem;

// A fresh directory of its own for each test.
fs::path makeTemporaryDirectory() {
    std::string pattern = (fs::temp_directory_path() / "pemvora-files-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "no temporary directory";
    }
    return pattern;
}

class PosixFilesTest : public ::testing::Test {
protected:
    PosixFilesTest() : dir(makeTemporaryDirectory()), files(dir.string()) {
        path = (dir / "QUMA2024315.csv").string();
    }
    ~PosixFilesTest() override {
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    [[nodiscard]] std::string contents() const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void write(const std::string& bytes) const {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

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
    EXPECT_FALSE(files.createEmpty(path));
    EXPECT_EQ(contents(), "kept\r\n");
    // Below a file no folder can be made.
    EXPECT_FALSE(files.createEmpty(path + "/x.csv"));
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
    auto file = files.openForAppend(path);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->isEmpty());
    EXPECT_TRUE(file->writeLine("\xCA\xB1,1"));
    EXPECT_FALSE(file->isEmpty());
    EXPECT_TRUE(file->writeLine(""));
    file->close();
    EXPECT_FALSE(file->writeLine("after close"));
    file = files.openForAppend(path);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->writeLine("2"));
    file.reset();
    EXPECT_EQ(contents(), "\xCA\xB1,1\r\n\r\n2\r\n");
}

TEST_F(PosixFilesTest, OpensOnlyExistingRegularFiles) {
    EXPECT_EQ(files.openForAppend(path), nullptr);
    EXPECT_FALSE(files.exists(path)) << "an open never creates the file";
    EXPECT_EQ(files.openForAppend(dir.string()), nullptr);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_TRUE(files.exists(path));
    EXPECT_EQ(files.openForAppend(path), nullptr);
}

TEST_F(PosixFilesTest, AnOpenFileIsLockedAgainstWritersButNotReaders) {
    write("header\r\n");
    auto file = files.openForAppend(path);
    ASSERT_NE(file, nullptr);

    EXPECT_EQ(files.openForAppend(path), nullptr) << "a second writer must not get in";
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
    EXPECT_NE(files.openForAppend(path), nullptr) << "closing releases the lock";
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
        auto file = files.openForAppend(path);
        if (!file) {
            ::_exit(4);
        }
        const bool written = file->writeLine("a line longer than five bytes");
        const bool shortLineFits = file->writeLine("ab");
        ::_exit(!written && shortLineFits ? 0 : 1);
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
TEST(DefaultLogDirectory, BesideTheExecutableOnlyWhereItCanWrite) {
    const fs::path scratch = makeTemporaryDirectory();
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
    fs::remove_all(scratch);
}

TEST(PrepareLogDirectory, CreatesWhatIsMissingAndRefusesAFile) {
    const fs::path scratch = makeTemporaryDirectory();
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
    fs::remove_all(scratch);
}

// A folder of root's (0700) as user nobody sees it, or one of ours made read-only when the test
// is not run by root; the check runs in a child, which can drop root for good.
TEST(PrepareLogDirectory, RefusesAFolderItCannotWrite) {
    const fs::path scratch = makeTemporaryDirectory();
    const bool root = ::geteuid() == 0;
    if (!root) {
        fs::permissions(scratch, fs::perms::owner_read | fs::perms::owner_exec);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (root &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            ::_exit(3);
        }
        const bool refused =
            prepareLogDirectory(scratch.string()) == "cannot write into it: Permission denied";
        const bool elsewhere = defaultLogDirectory(scratch.string(), "/home/u/Documents") ==
                               "/home/u/Documents/Pemvora";
        ::_exit((refused ? 0 : 1) + (elsewhere ? 0 : 2));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not refused, 2: log not moved, 3: cannot drop root";
    fs::permissions(scratch, fs::perms::owner_all);
    fs::remove_all(scratch);
}

TEST(NoFiles, HasNothingAndTakesNothing) {
    NoFiles files;
    EXPECT_FALSE(files.exists("/"));
    EXPECT_FALSE(files.createEmpty("/tmp/x"));
    EXPECT_EQ(files.openForAppend("/tmp/x"), nullptr);
}

}  // namespace
}  // namespace pemvora::platform
