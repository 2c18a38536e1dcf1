/*
 * Tests how the lock file of a serial device is found, read, judged and put into words, using real
 * files, folder modes and processes. serialLockPath picks the path, readSerialLock takes the file
 * apart, lockHolder weighs the result against a LockPlace, and lockRefusalReason turns a lock file
 * into the text a user sees. Child supplies pids that are alive and endedPid one that is not,
 * since the code under test looks at real processes. The fixture gives each test a folder of its
 * own, and folder modes are tried through runAsNobody.
 */
#include "platform/serial_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/as_nobody.h"

namespace pemvora::platform {
namespace {

namespace fs = std::filesystem;

// Root, whom no folder's mode keeps out, looks as this user.
constexpr uid_t kNobody = 65534;

// A child process that waits until it is let go, holding an flock on `heldFile` when given.
class Child {
public:
    // Returns only once the child is ready, so a caller can count on the flock being held. Two
    // pipes do this: the child closes its end of `ready` after taking the lock, and then blocks on
    // `release` until the destructor closes the other end.
    explicit Child(const fs::path& heldFile = {}) {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) {
            return;
        }
        pid_ = ::fork();
        // Each side first closes the pipe ends it does not use. A read sees EOF only when every
        // copy of the write end is closed, so a child that kept release[1] would wait for itself
        // for ever.
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            if (!heldFile.empty()) {
                // The descriptor stays open until the child exits, because closing it would drop
                // the flock. Opening for reading is enough for an exclusive flock, but the file
                // must exist already.
                const int fd = ::open(heldFile.c_str(), O_RDONLY);
                if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
                    ::_exit(3);
                }
            }
            ::close(ready[1]);
            char byte = 0;
            [[maybe_unused]] const ssize_t n = ::read(release[0], &byte, 1);  // until EOF
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        // Keeping this end open is what keeps the child waiting.
        release_ = release[1];
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(ready[0], &byte, 1);  // EOF once it is ready
        ::close(ready[0]);
    }
    // The close must come before the wait: the child ends on the EOF it causes, and waitpid would
    // otherwise block for ever.
    ~Child() {
        ::close(release_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    // A copy would close the same descriptor and wait for the same pid a second time.
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    [[nodiscard]] pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int release_ = -1;
};

// The pid of a child that has ended and been reaped.
pid_t endedPid() {
    const pid_t pid = ::fork();
    // _exit skips the exit handlers and does not flush the stdio buffers that the child copied
    // from the test program.
    if (pid == 0) {
        ::_exit(0);
    }
    // Without this wait the child would stay a zombie, whose pid still exists for anyone who asks
    // the system about it.
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

// The file name of this test's program, which a forked child runs too.
std::string thisProgram() {
    return fs::read_symlink("/proc/self/exe").filename().string();
}

class SerialLockTest : public ::testing::Test {
protected:
    // The process id and the test's name keep apart the folders of tests that run at the same
    // time. What an earlier run with the same pid may have left is removed first.
    SerialLockTest()
        : dir(fs::temp_directory_path() /
              ("pemvora-serial-lock-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        // Mode 0755 is set outright because the umask may have taken bits away at creation.
        // Without search permission here, the user nobody could reach none of the folders below.
        fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
    }
    ~SerialLockTest() override {
        // The overload with an error code is used because an exception leaving a destructor would
        // end the whole test program.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    // The stream is a temporary that is flushed and closed at the end of its statement, so the
    // bytes are in the file before the path is returned. An existing file is emptied and written
    // again in place.
    fs::path write(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    }

    // A lock of `pid` running `program` on this test's machine, as QLockFile writes it.
    std::string lockText(std::int64_t pid, const std::string& program) const {
        return std::to_string(pid) + "\n" + program + "\n" + here.host + "\n" + here.machineId +
               "\n" + here.bootId + "\n";
    }

    fs::path dir;
    // Both lockText and the calls of lockRefusalReason use this one value, so a lock made by
    // lockText counts as one of this machine.
    const LockPlace here = thisLockPlace();
};

// The lock file need not exist for its path to be given. After a leading "/dev/" is dropped, each
// remaining slash becomes '_'. The prefix counts with its closing slash: matching "/dev" alone
// would cut "/devices/tty" in the middle of a name.
TEST_F(SerialLockTest, TheLockFileIsNamedAfterTheDeviceAsQtNamesIt) {
    struct Case {
        const char* device;
        const char* file;
    };
    const Case cases[] = {
        {"/dev/pts/9", "LCK..pts_9"},
        {"/dev/ttyUSB0", "LCK..ttyUSB0"},
        {"/dev/serial/by-id/usb-FTDI_A1", "LCK..serial_by-id_usb-FTDI_A1"},
        // Only /dev/ is dropped: elsewhere the whole path is kept.
        {"/tmp/meter/tty", "LCK.._tmp_meter_tty"},
        {"/devices/tty", "LCK.._devices_tty"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(serialLockPath(c.device, {dir.string()}), (dir / c.file).string()) << c.device;
    }
}

TEST_F(SerialLockTest, TheFirstFolderThatHoldsTheLockOrMayTakeItIsChosen) {
    fs::create_directory(dir / "closed");
    fs::create_directory(dir / "closed with lock");
    write("closed with lock/LCK..pts_9", "1\n");
    fs::create_directory(dir / "open");
    // Open to everyone, because the lookup below runs as nobody, who does not own the folder.
    fs::permissions(dir / "open", fs::perms::all);
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec |
                               fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec;
    // The modes are tightened only after the lock file is written: an ordinary user could not
    // create it in a folder of mode 0555.
    for (const char* name : {"closed", "closed with lock"}) {
        fs::permissions(dir / name, readOnly);
    }
    // The order matters. For pts_9 the search passes "missing" and "closed" and stops at the
    // folder that has the lock, before "open". For pts_8 that folder has no matching file and
    // cannot be written, so the search goes on to "open".
    const std::vector<std::string> folders = {(dir / "missing").string(), (dir / "closed").string(),
                                              (dir / "closed with lock").string(),
                                              (dir / "open").string()};
    // A folder the user may not write still serves a lock that is there already.
    EXPECT_EQ(testing::runAsNobody([&] { return serialLockPath("/dev/pts/9", folders); }),
              (dir / "closed with lock" / "LCK..pts_9").string());
    EXPECT_EQ(testing::runAsNobody([&] { return serialLockPath("/dev/pts/8", folders); }),
              (dir / "open" / "LCK..pts_8").string());
    // With no folder that exists there is no path, and the result is empty.
    EXPECT_EQ(serialLockPath("/dev/pts/8", {(dir / "missing").string()}), "");
    for (const char* name : {"closed", "closed with lock"}) {
        fs::permissions(dir / name, fs::perms::owner_all);  // so that it can be removed
    }
}

// Only the system's folder (the first that exists) counts: a lock taken further down the list,
// in /tmp say, keeps off no other program that looks there first.
TEST_F(SerialLockTest, ALockFolderThatRefusesTheUserIsAProblemOnlyWhenItIsTheSystemsOwn) {
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec |
                               fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec;
    for (const char* name : {"closed", "closed with lock", "unreadable"}) {
        fs::create_directory(dir / name);
    }
    write("closed with lock/LCK..pts_9", "1\n");
    fs::create_directory(dir / "open");
    fs::permissions(dir / "open", fs::perms::all);
    fs::permissions(dir / "closed", readOnly);
    fs::permissions(dir / "closed with lock", readOnly);
    // With mode 0701, a user who is neither the owner nor in the group may pass through the folder
    // but not list it. Such a user cannot write there either, yet the expected text speaks of
    // reading.
    fs::permissions(dir / "unreadable", fs::perms::owner_all | fs::perms::others_exec);
    // A plain file in the list is passed over just like a missing folder.
    write("a file", "");
    const auto in = [&](const char* name) { return (dir / name).string(); };
    struct Case {
        const char* name;
        std::vector<std::string> folders;
        const char* device;
        std::string problem;
    };
    // The first two folders that exist in "writable" and "read-only" are the same, in opposite
    // order, and only the second case has a problem. In the case with the lock there, the file for
    // pts_9 makes the same lack of write permission harmless.
    const Case cases[] = {
        {"writable", {in("open"), in("closed")}, "/dev/pts/8", ""},
        {"missing folders and files are skipped",
         {in("missing"), in("a file"), in("open"), in("closed")},
         "/dev/pts/8",
         ""},
        {"read-only",
         {in("closed"), in("open")},
         "/dev/pts/8",
         "cannot write the lock folder " + in("closed") + " (permission denied)"},
        {"read-only, but the lock is there",
         {in("closed with lock"), in("open")},
         "/dev/pts/9",
         ""},
        {"unreadable",
         {in("unreadable"), in("open")},
         "/dev/pts/8",
         "cannot read the lock folder " + in("unreadable") + " (permission denied)"},
        {"no folder at all", {in("missing")}, "/dev/pts/8", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(testing::runAsNobody([&] { return lockFolderProblem(c.device, c.folders); }),
                  c.problem)
            << c.name;
    }
    for (const char* name : {"closed", "closed with lock", "unreadable"}) {
        fs::permissions(dir / name, fs::perms::owner_all);  // so that it can be removed
    }
}

// Only the pid is required; lines that are absent leave their fields empty. Blanks may stand
// before the number, and a blank or the line's end must follow it, so "  4242 minicom root" gives
// 4242 and drops the rest, while "77x" gives no lock at all. Zero and negative pids are refused.
TEST_F(SerialLockTest, ALockFileIsReadLineByLine) {
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<SerialLock> lock;
    };
    const Case cases[] = {
        {"as Qt 6 writes it", "5288\npemvora\nvm\n3d12c7\nbb59-cde\n",
         SerialLock{5288, "pemvora", "vm", "3d12c7", "bb59-cde"}},
        {"as Qt before 5.10 wrote it", "77\npemvora-meter\nbench\n",
         SerialLock{77, "pemvora-meter", "bench", "", ""}},
        {"without its last line end", "77\npemvora", SerialLock{77, "pemvora", "", "", ""}},
        {"a UUCP lock with its pid padded", "      4242\n", SerialLock{4242, "", "", "", ""}},
        {"a UUCP lock with name and user", "  4242 minicom root\n",
         SerialLock{4242, "", "", "", ""}},
        {"empty", "", std::nullopt},
        {"no number", "pemvora\n77\n", std::nullopt},
        {"a number run into letters", "77x\npemvora\n", std::nullopt},
        {"pid zero", "0\npemvora\n", std::nullopt},
        {"a negative pid", "-77\npemvora\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<SerialLock> lock = readSerialLock(write("LCK..pts_1", c.bytes));
        // ASSERT leaves the test on a mismatch, so c.lock surely has a value wherever it is
        // dereferenced below.
        ASSERT_EQ(lock.has_value(), c.lock.has_value());
        if (lock) {
            EXPECT_EQ(lock->pid, c.lock->pid);
            EXPECT_EQ(lock->program, c.lock->program);
            EXPECT_EQ(lock->host, c.lock->host);
            EXPECT_EQ(lock->machineId, c.lock->machineId);
            EXPECT_EQ(lock->bootId, c.lock->bootId);
        }
    }
    EXPECT_FALSE(readSerialLock((dir / "LCK..none").string()).has_value());
}

TEST_F(SerialLockTest, TheHolderIsJudgedByItsPidProgramMachineAndBoot) {
    const Child running;
    const pid_t ended = endedPid();
    // An invented place lets each case match or differ in host, machine and boot at will. Only the
    // pids and program names have to be real.
    const LockPlace place{::getpid(), "bench", "machine-1", "boot-2"};
    struct Case {
        const char* name;
        SerialLock lock;
        LockHolder holder;
    };
    const std::string program = thisProgram();
    // A live pid alone does not make a holder: another program name or an older boot id means that
    // the pid was given out again. Empty fields are not held against a lock. The pid 1 << 40 does
    // not fit a 32-bit pid_t; cut down to one it would be 0, which kill() takes as the caller's
    // own process group.
    const Case cases[] = {
        {"this process",
         {::getpid(), program, "bench", "machine-1", "boot-2"},
         LockHolder::ThisProcess},
        {"a running process",
         {running.pid(), program, "bench", "machine-1", "boot-2"},
         LockHolder::Running},
        {"a lock without host or ids", {running.pid(), program, "", "", ""}, LockHolder::Running},
        {"a process that has ended",
         {ended, program, "bench", "machine-1", "boot-2"},
         LockHolder::Ended},
        {"its pid taken by another program",
         {running.pid(), "minicom", "bench", "machine-1", ""},
         LockHolder::Ended},
        {"before the last boot",
         {running.pid(), program, "bench", "machine-1", "boot-1"},
         LockHolder::Ended},
        {"no pid this machine has",
         {std::int64_t{1} << 40, program, "bench", "", ""},
         LockHolder::Ended},
        {"another host", {running.pid(), program, "desk", "", ""}, LockHolder::OtherMachine},
        // The machine id outweighs the host name, which two machines may share.
        {"another machine of the same name",
         {running.pid(), program, "bench", "machine-9", ""},
         LockHolder::OtherMachine},
        {"this machine under another name",
         {running.pid(), program, "desk", "machine-1", ""},
         LockHolder::Running},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lockHolder(c.lock, place), c.holder) << c.name;
    }
}

TEST_F(SerialLockTest, TheReasonNamesTheHolderOrTheFileToRemove) {
    const std::string device = "/dev/pts/9";
    const std::string program = thisProgram();
    const Child running;
    const pid_t ended = endedPid();
    // Created empty first, because the child opens the file without creating it, and its pid is
    // known only after the fork.
    const fs::path rebuilt = write("LCK..rebuilt", "");
    // Declared after `running`, so destroyed before it. This child inherited the write end of the
    // other's release pipe, and `running` could not see EOF while that copy was open.
    const Child holding(rebuilt);  // holds the file as a live QLockFile holder does
    // Rewriting in place keeps the same inode, so the child's flock still applies. A file removed
    // and created anew would be unlocked.
    write("LCK..rebuilt", lockText(holding.pid(), "pemvora"));
    struct Case {
        const char* name;
        std::string bytes;  // the lock file's, or none
        std::string reason;
    };
    const fs::path lock = dir / "LCK..pts_9";
    std::vector<Case> cases = {
        {"a running program", lockText(running.pid(), program),
         "in use by another program: /dev/pts/9 (" + program + ", pid " +
             std::to_string(running.pid()) + ")"},
        {"this program", lockText(::getpid(), program),
         "in use by this program: /dev/pts/9 is open already"},
        {"a program on another machine", std::to_string(running.pid()) + "\npemvora\ndesk\nm9\n",
         "in use by another program: /dev/pts/9 (pemvora, pid " + std::to_string(running.pid()) +
             " on desk)"},
        {"a program that has ended", lockText(ended, "pemvora"),
         "locked by a program that has ended: /dev/pts/9 (pemvora, pid " + std::to_string(ended) +
             "); remove its lock file " + lock.string()},
        {"an ended program of no name", "      " + std::to_string(ended) + "\n",
         "locked by a program that has ended: /dev/pts/9 (pid " + std::to_string(ended) +
             "); remove its lock file " + lock.string()},
        {"no lock to read", "", ""},
        {"a garbled lock", "pemvora\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path, so the previous lock must go: a case without bytes stands for
        // a file that is not there.
        fs::remove(lock);
        if (!c.bytes.empty()) {
            write(lock.filename(), c.bytes);
        }
        EXPECT_EQ(lockRefusalReason(device, lock.string(), here), c.reason);
    }
    // An empty path, as serialLockPath gives when it finds no folder, yields no reason.
    EXPECT_EQ(lockRefusalReason(device, "", here), "");
    // Its pid runs another program's file now (the holder's program was rebuilt since it
    // started), but the holder still holds the file: it runs.
    EXPECT_EQ(lockRefusalReason(device, rebuilt.string(), here),
              "in use by another program: /dev/pts/9 (pemvora, pid " +
                  std::to_string(holding.pid()) + ")");
}

// Another user's lock, left by a holder that has ended, is one this user may not remove: the
// reason says whose it is and how to remove it.
TEST_F(SerialLockTest, AnEndedHoldersLockOfAnotherUserSaysWhoseItIs) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    const pid_t ended = endedPid();
    const fs::path lock = write("LCK..pts_9", lockText(ended, "pemvora"));
    ASSERT_EQ(::chown(lock.c_str(), kNobody, kNobody), 0);
    // The text begins as it does for a lock of the user's own; the owner's name and the command
    // are added at its end.
    EXPECT_EQ(lockRefusalReason("/dev/pts/9", lock.string(), here),
              "locked by a program that has ended: /dev/pts/9 (pemvora, pid " +
                  std::to_string(ended) + "); remove its lock file " + lock.string() +
                  ", which belongs to nobody, e.g. 'sudo rm " + lock.string() + "'");
    EXPECT_TRUE(fs::exists(lock)) << "the reason removes nothing";
}

}  // namespace
}  // namespace pemvora::platform
