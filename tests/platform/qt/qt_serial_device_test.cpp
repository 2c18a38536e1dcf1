#include "platform/qt/qt_serial_device.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTest>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "linked_meter.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/serial_lock.h"
#include "platform/serial_port.h"
#include "platform/terminal_line.h"
#include "platform/testing/as_nobody.h"
#include "platform/testing/hex.h"

namespace pemvora::platform::qt {
namespace {

using testing::kPatienceMs;
using testing::QtSerialDeviceTest;
namespace fs = std::filesystem;

// The lock file QSerialPort takes for `device`, as this user's opens would find it.
std::string lockFileOf(const std::string& device) {
    return serialLockPath(
        device, serialLockFolders(
                    QStandardPaths::writableLocation(QStandardPaths::TempLocation).toStdString()));
}

// The file name of this test's program, which its forked children run too.
std::string thisProgram() {
    return fs::read_symlink("/proc/self/exe").filename().string();
}

TEST_F(QtSerialDeviceTest, ASecondOpenOfTheSameDeviceIsInUse) {
    const auto first = makeDevice();
    const auto second = makeDevice();
    ASSERT_EQ(first->open(7, 2400), "");
    const std::string device = fs::canonical(meter.slavePath()).string();
    // Qt's lock file is where it is looked for, and names this process.
    const std::optional<SerialLock> lock = readSerialLock(lockFileOf(device));
    ASSERT_TRUE(lock.has_value()) << lockFileOf(device);
    EXPECT_EQ(lock->pid, ::getpid());
    EXPECT_EQ(lock->program, thisProgram());
    EXPECT_EQ(second->open(7, 2400), "in use by this program: " + device + " is open already");
    // Another name for the same device does not get around the lock.
    fs::create_symlink(meter.slavePath(), dir / "COM8");
    EXPECT_EQ(second->open(8, 2400), "in use by this program: " + device + " is open already");
    first->close();
    EXPECT_FALSE(fs::exists(lockFileOf(device)));
    EXPECT_EQ(second->open(8, 2400), "");
}

// Another program holding the line: a child process that opens port 7 as the monitor does and
// keeps it until it is let go (and closes it) or killed (and leaves its lock file behind).
class Holder {
public:
    explicit Holder(const std::function<std::unique_ptr<QtSerialDevice>()>& makeDevice) {
        int ready[2];
        int release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const auto device = makeDevice();
            const std::string reason = device->open(7, 2400);
            [[maybe_unused]] const ssize_t sent = ::write(ready[1], reason.data(), reason.size());
            ::close(ready[1]);
            char byte = 0;
            [[maybe_unused]] const ssize_t n = ::read(release[0], &byte, 1);  // until EOF
            device->close();
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char buffer[512];
        ssize_t n = 0;
        while ((n = ::read(ready[0], buffer, sizeof buffer)) > 0) {
            openFailure.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(ready[0]);
    }
    ~Holder() { end(false); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    [[nodiscard]] pid_t pid() const { return pid_; }
    // The holder closes the port and ends.
    void letGo() { end(false); }
    // The holder ends by SIGKILL, and leaves its lock file.
    void kill() { end(true); }

    std::string openFailure;  // why the holder's open failed; empty when it holds the port

private:
    void end(bool kill) {
        if (pid_ <= 0) {
            return;
        }
        if (kill) {
            ::kill(pid_, SIGKILL);
        }
        ::close(release_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    pid_t pid_ = -1;
    int release_ = -1;
};

TEST_F(QtSerialDeviceTest, AnotherProgramHoldingTheLineIsNamedWithItsPid) {
    Holder holder([this] { return makeDevice(); });
    ASSERT_EQ(holder.openFailure, "");
    const std::string device = fs::canonical(meter.slavePath()).string();
    const auto device2 = makeDevice();
    EXPECT_EQ(device2->open(7, 2400), "in use by another program: " + device + " (" +
                                          thisProgram() + ", pid " + std::to_string(holder.pid()) +
                                          ")");
    holder.letGo();
    EXPECT_EQ(device2->open(7, 2400), "");
}

// A holder that was killed cannot remove its lock file. Qt removes it at the next open of a
// user who may (the same user, or root), as before.
TEST_F(QtSerialDeviceTest, AKilledHoldersLockIsTakenOverByTheSameUser) {
    const std::string device = fs::canonical(meter.slavePath()).string();
    Holder holder([this] { return makeDevice(); });
    ASSERT_EQ(holder.openFailure, "");
    const pid_t killed = holder.pid();
    holder.kill();
    const std::optional<SerialLock> left = readSerialLock(lockFileOf(device));
    ASSERT_TRUE(left.has_value());
    EXPECT_EQ(left->pid, killed);
    const auto device2 = makeDevice();
    EXPECT_EQ(device2->open(7, 2400), "");
    EXPECT_EQ(readSerialLock(lockFileOf(device))->pid, ::getpid());
}

// A running holder whose lock outlives its open of the line: QSerialPort closes the line before
// it removes its lock, and a pseudo-terminal's number is free for the next one from that close.
// The child here names itself in the device's lock file, keeps it locked as QLockFile does, and
// never opens the device; the open that finds it takes the line all the same, and its lock.
TEST_F(QtSerialDeviceTest, ALockWhoseRunningHolderHasNoLongerTheLineOpenIsTakenOver) {
    const std::string device = fs::canonical(meter.slavePath()).string();
    const std::string lockPath = lockFileOf(device);
    ASSERT_FALSE(lockPath.empty());
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        // Nothing of the parent's stays open here, the meter's line least of all.
        for (int fd = 3; fd < 1024; ++fd) {
            if (fd != ready[1] && fd != release[0]) {
                ::close(fd);
            }
        }
        const LockPlace here = thisLockPlace();
        {
            std::ofstream lock(lockPath);
            lock << here.pid << '\n'
                 << thisProgram() << '\n'
                 << here.host << '\n'
                 << here.machineId << '\n'
                 << here.bootId << '\n';
        }
        const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
        const bool locked = fd >= 0 && ::flock(fd, LOCK_EX) == 0;
        [[maybe_unused]] const ssize_t sent = ::write(ready[1], locked ? "y" : "n", 1);
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(release[0], &byte, 1);  // until EOF
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char locked = 0;
    ASSERT_EQ(::read(ready[0], &locked, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(locked, 'y');
    EXPECT_TRUE(serialLockHeld(lockPath));
    EXPECT_FALSE(processHasDeviceOpen(holder, device));

    const auto device2 = makeDevice();
    EXPECT_EQ(device2->open(7, 2400), "");
    const std::optional<SerialLock> lock = readSerialLock(lockPath);
    ASSERT_TRUE(lock.has_value());
    EXPECT_EQ(lock->pid, ::getpid());
    EXPECT_TRUE(processHasDeviceOpen(::getpid(), device));
    ::close(release[1]);
    int status = 0;
    ::waitpid(holder, &status, 0);
}

// A killed root holder's lock in the sticky lock folder: user nobody may not remove it, so Qt
// refuses the line, and the reason says so rather than blaming a program that is gone.
TEST_F(QtSerialDeviceTest, AKilledHoldersLockTheUserMayNotRemoveIsNamedToRemove) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "needs root: the left lock must be another user's";
    }
    const std::string device = fs::canonical(meter.slavePath()).string();
    const std::string lockPath = lockFileOf(device);
    Holder holder([this] { return makeDevice(); });
    ASSERT_EQ(holder.openFailure, "");
    const pid_t killed = holder.pid();
    holder.kill();
    // Should the test stop early, the left lock goes all the same: later tests run as nobody.
    struct RemoveLeftLock {
        const std::string& path;
        pid_t pid;
        ~RemoveLeftLock() {
            const std::optional<SerialLock> lock = readSerialLock(path);
            if (lock && lock->pid == pid) {
                std::error_code ignored;
                fs::remove(path, ignored);
            }
        }
    } removeLeftLock{lockPath, killed};
    ASSERT_TRUE(fs::exists(lockPath));
    fs::permissions(device, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::group_write | fs::perms::others_read |
                                fs::perms::others_write);
    const auto openAsNobody = [this] {
        const auto line = makeDevice();
        std::string failure = line->open(7, 2400);
        line->close();  // lets go of its own lock before the child ends
        return failure;
    };
    const std::string reason = testing::runAsNobody(openAsNobody);
    EXPECT_EQ(reason, "locked by a program that has ended: " + device + " (" + thisProgram() +
                          ", pid " + std::to_string(killed) + "); remove its lock file " +
                          lockPath + ", which belongs to root, e.g. 'sudo rm " + lockPath + "'");
    const std::optional<SerialLock> left = readSerialLock(lockPath);
    ASSERT_TRUE(left.has_value()) << "the refused open removed the lock";
    EXPECT_EQ(left->pid, killed);
    // Removed as the reason says, the line opens for nobody. (The killed holder's exclusive
    // flag stays on the line while the meter's end keeps it open; root's open would pass it,
    // nobody's not, so it is cleared as the holder's close would have.)
    fs::remove(lockPath);
    ASSERT_EQ(::ioctl(meter.slaveDescriptor(), TIOCNXCL), 0);
    EXPECT_EQ(testing::runAsNobody(openAsNobody), "");
    EXPECT_FALSE(fs::exists(lockPath));
}

// What `run` returns in a child process of a mount namespace of its own, in which /run/lock is
// mounted read-only, as a service under ProtectSystem=strict sees it; nullopt, with why in
// `skipped`, where no such namespace can be made.
std::optional<std::string> withReadOnlyRunLock(const std::function<std::string()>& run,
                                               std::string& skipped) {
    int result[2];
    if (::pipe(result) != 0) {
        skipped = "no pipe";
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(result[0]);
        std::string text;
        if (::unshare(CLONE_NEWNS) != 0) {
            text = std::string("!no mount namespace: ") + std::strerror(errno);
        } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                   ::mount("/run/lock", "/run/lock", nullptr, MS_BIND, nullptr) != 0 ||
                   ::mount(nullptr, "/run/lock", nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                           nullptr) != 0) {
            text = std::string("!cannot mount /run/lock read-only: ") + std::strerror(errno);
        } else {
            text = run();
        }
        [[maybe_unused]] const ssize_t sent = ::write(result[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(result[1]);
    std::string text;
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(result[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(result[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (text.starts_with("!")) {
        skipped = text.substr(1);
        return std::nullopt;
    }
    return text;
}

// Where the system's lock folder is read-only, Qt takes the lock in a folder of its own list
// that other programs need not look in (/tmp); the open goes on, and says so.
TEST_F(QtSerialDeviceTest, ALockFolderThatCannotBeWrittenIsSaidNotSkipped) {
    if (!fs::is_directory("/run/lock") || fs::canonical("/var/lock") != "/run/lock") {
        GTEST_SKIP() << "this system's lock folder is not /run/lock";
    }
    std::string skipped;
    const std::optional<std::string> said = withReadOnlyRunLock(
        [this] {
            const auto device = makeDevice();
            std::string warnings;
            device->onWarning = [&](const std::string& warning) { warnings += warning + "\n"; };
            const std::string failure = device->open(7, 2400);
            device->close();
            return failure + "|" + warnings;
        },
        skipped);
    if (!said) {
        GTEST_SKIP() << skipped;
    }
    const std::string device = fs::canonical(meter.slavePath()).string();
    EXPECT_EQ(*said, "|the lock of " + device +
                         " is not where other programs look for it: cannot write the lock folder "
                         "/run/lock (read-only file system); they may open the line too\n");
}

TEST_F(QtSerialDeviceTest, AMissingDeviceNamesWhatWasTried) {
    const auto device = makeDevice();
    const std::string none = device->open(9, 2400);
    EXPECT_EQ(none.rfind("no such device: COM9 (no link COM9 in " + dir.string(), 0), 0U) << none;
    fs::create_symlink(dir / "unplugged", dir / "COM3");
    EXPECT_EQ(device->open(3, 2400), "no such device: " + (dir / "COM3").string() + " (a link to " +
                                         (dir / "unplugged").string() + ", which is not there)");
    EXPECT_FALSE(device->isOpen());
}

TEST_F(QtSerialDeviceTest, WhatIsNoSerialLineIsNamedForWhatItIs) {
    std::ofstream(dir / "capture.bin") << "not a line";
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    struct Case {
        const char* name;
        fs::path target;
        std::string reason;
    };
    const Case cases[] = {
        {"the null device", "/dev/null", "not a serial device: /dev/null"},
        {"a regular file", dir / "capture.bin",
         "not a serial device: " + (dir / "capture.bin").string()},
        {"a FIFO", dir / "fifo", "not a serial device: " + (dir / "fifo").string()},
        {"a directory", dir / "folder", "is a directory: " + (dir / "folder").string()},
        {"the pseudo-terminal multiplexer", "/dev/ptmx",
         "not a serial device: /dev/ptmx (it makes a new pseudo-terminal; name its /dev/pts/N "
         "instead)"},
        {"its other name", "/dev/pts/ptmx",
         "not a serial device: /dev/pts/ptmx (it makes a new pseudo-terminal; name its "
         "/dev/pts/N instead)"},
        {"the controlling terminal", "/dev/tty",
         "not a serial device: /dev/tty (the terminal this program runs in)"},
    };
    const auto device = makeDevice();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "COM4");
        fs::create_symlink(c.target, dir / "COM4");
        EXPECT_EQ(device->open(4, 2400), c.reason);
        EXPECT_FALSE(device->isOpen());
    }
}

// What `device` says to an open of port 4 by an ordinary user.
std::string openAsNobody(QtSerialDevice& device) {
    return testing::runAsNobody([&device] { return device.open(4, 2400); });
}

TEST_F(QtSerialDeviceTest, ALinkIntoAFolderTheUserMayNotEnterIsPermissionDenied) {
    fs::create_directory(dir / "private");
    fs::create_symlink(meter.slavePath(), dir / "private" / "tty");
    fs::create_symlink(dir / "private" / "tty", dir / "COM4");
    fs::permissions(dir / "private", fs::perms::none);  // nobody but root may enter
    const auto device = makeDevice();
    const std::string reason = openAsNobody(*device);
    fs::permissions(dir / "private", fs::perms::owner_all);  // so that it can be removed
    EXPECT_EQ(reason, "permission denied: " + (dir / "COM4").string() + " (a link to " +
                          (dir / "private" / "tty").string() + ", which you may not follow)");
}

// The hint to join the device's group only where joining it lets one in.
TEST_F(QtSerialDeviceTest, AForbiddenDeviceNamesItsGroupOnlyWhenThatGroupMayUseIt) {
    if (::getuid() != 0) {
        GTEST_SKIP() << "giving the line another group and mode needs root";
    }
    const group* dialout = ::getgrnam("dialout");
    ASSERT_NE(dialout, nullptr);
    const gid_t dialoutGid = dialout->gr_gid;
    const std::string path = meter.slavePath();
    const std::string hint =
        " (add yourself to the group dialout that owns the device, e.g. "
        "'sudo usermod -aG dialout $USER', then log out and in again)";
    struct Case {
        const char* name;
        gid_t group;
        mode_t mode;
        std::string reason;
    };
    const Case cases[] = {
        {"dialout may read and write", dialoutGid, 0660, "permission denied: " + path + hint},
        {"dialout may only write", dialoutGid, 0620, "permission denied: " + path},
        {"only the owner may", dialoutGid, 0600, "permission denied: " + path},
        {"root's group may", 0, 0660, "permission denied: " + path},
    };
    fs::create_symlink(path, dir / "COM4");
    const auto device = makeDevice();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chown(path.c_str(), 0, c.group), 0);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        EXPECT_EQ(openAsNobody(*device), c.reason);
    }
}

// Another reader of the same line, in this process: when the event loop is about to tell the
// monitor's device that its line is readable, it takes every byte waiting there first, so the
// wake-up finds the line empty, as when a second program (root passes the exclusive-open flag)
// reads the same tty.
class ByteThief : public QObject {
public:
    explicit ByteThief(int fd) : fd_(fd) {
        ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
        struct stat line {};
        ::fstat(fd_, &line);
        line_ = line.st_rdev;
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ByteThief() override { QCoreApplication::instance()->removeEventFilter(this); }
    ByteThief(const ByteThief&) = delete;
    ByteThief& operator=(const ByteThief&) = delete;

    bool armed = false;
    std::size_t taken = 0;
    int wakeUpsRobbed = 0;

    // How many bytes wait to be read on the line.
    [[nodiscard]] int waiting() const {
        int count = 0;
        return ::ioctl(fd_, FIONREAD, &count) == 0 ? count : -1;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* notifier = qobject_cast<QSocketNotifier*>(watched);
        if (!armed || event->type() != QEvent::SockAct || notifier == nullptr ||
            notifier->type() != QSocketNotifier::Read || !readsThisLine(notifier)) {
            return false;
        }
        char bytes[64];
        ssize_t got = 0;
        while ((got = ::read(fd_, bytes, sizeof bytes)) > 0) {
            taken += static_cast<std::size_t>(got);
        }
        ++wakeUpsRobbed;
        return false;  // the device still gets its wake-up
    }

private:
    bool readsThisLine(const QSocketNotifier* notifier) const {
        struct stat other {};
        return ::fstat(static_cast<int>(notifier->socket()), &other) == 0 &&
               S_ISCHR(other.st_mode) && other.st_rdev == line_;
    }

    int fd_;
    dev_t line_ = 0;
};

// A wake-up whose read finds nothing is no loss of the line, and the device reads on after it.
TEST_F(QtSerialDeviceTest, ASecondReaderTakingTheBytesDoesNotLoseTheLine) {
    const auto device = makeDevice();
    SerialPort port;
    port.attach(*device);
    std::size_t received = 0;
    port.onData = [&](int /*byte*/) { ++received; };
    port.setPortNumber(7);
    port.setBaudRate(2400);
    ASSERT_TRUE(port.start());

    ByteThief thief(meter.slaveDescriptor());
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        send("A1 07 00 10 01 02 03 04 05 00 01 02 03 04");
        // The whole frame is on the line before the event loop looks at it: waited for
        // without running the loop, which would hand the device the bytes already there.
        const auto patience =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
        while (thief.waiting() < 14 && std::chrono::steady_clock::now() < patience) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(thief.waiting(), 14);
        thief.armed = true;
        const int reports = device->failureReports();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return device->failureReports() > reports; }, kPatienceMs))
            << "the device was never woken for the stolen frame";
        thief.armed = false;
        EXPECT_TRUE(port.isOpen()) << port.failureReason();
        EXPECT_EQ(thief.taken, 14U * static_cast<std::size_t>(round));
        EXPECT_EQ(received, 0U);
    }
    EXPECT_EQ(thief.wakeUpsRobbed, 3);

    // The monitor still reads the line once it has it to itself.
    send("A1 07 00 10 01 02 03 04 05 00 01 02 03 04");
    EXPECT_TRUE(QTest::qWaitFor([&] { return received == 14; }, kPatienceMs));
    EXPECT_TRUE(port.isOpen()) << port.failureReason();
}

TEST_F(QtSerialDeviceTest, BytesQueuedBeforeAStopAreNeverDelivered) {
    const auto device = makeDevice();
    SerialPort port;
    port.attach(*device);
    std::vector<int> received;
    port.onData = [&](int byte) { received.push_back(byte); };
    port.setPortNumber(7);
    port.setBaudRate(2400);
    ASSERT_TRUE(port.start());
    send("A1 07 00 10 01");
    port.stop();  // before the event loop has seen them
    QTest::qWait(100);
    EXPECT_TRUE(received.empty());

    // Bytes that reach the driver while the port is closed are discarded at the next start.
    send("02 03 04 05");
    ASSERT_TRUE(port.start());
    QTest::qWait(100);
    EXPECT_TRUE(received.empty());
    send("A2 00 00 20");
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 4; }, kPatienceMs));
    EXPECT_EQ(received, (std::vector<int>{0xA2, 0x00, 0x00, 0x20}));
}

// With a wake threshold the line hands over nothing until that many bytes are there, then all
// of them in one wake-up; a hang-up still ends the line at once, with bytes short of the count
// waiting; and the next open wakes the reader for every byte again.
TEST_F(QtSerialDeviceTest, AWakeThresholdHoldsTheBytesUntilTheFrameIsThere) {
    const auto device = makeDevice();
    std::vector<std::size_t> bundles;
    device->onReceived = [&](std::span<const std::uint8_t> bytes) {
        bundles.push_back(bytes.size());
    };
    bool lost = false;
    device->onLost = [&](const std::string& /*reason*/) { lost = true; };
    ASSERT_EQ(device->open(7, 2400), "");
    device->setWakeThreshold(14);
    send("A1 07 00 10 01 02 03 04 05 00 01 02 03");
    QTest::qWait(150);
    EXPECT_TRUE(bundles.empty());
    send("04");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bundles.empty(); }, kPatienceMs));
    EXPECT_EQ(bundles, std::vector<std::size_t>{14});

    device->setWakeThreshold(1);
    send("A1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return bundles.size() == 2; }, kPatienceMs));
    EXPECT_EQ(bundles.back(), 1U);

    device->setWakeThreshold(13);
    send("07 00 10 01 02");
    QTest::qWait(50);
    meter.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return lost; }, kPatienceMs));
    EXPECT_FALSE(device->isOpen());
    EXPECT_EQ(bundles.size(), 2U);

    ASSERT_EQ(meter.open(), "");
    fs::remove(dir / "COM7");
    fs::create_symlink(meter.slavePath(), dir / "COM7");
    ASSERT_EQ(device->open(7, 2400), "");
    send("A2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return bundles.size() == 3; }, kPatienceMs));
    EXPECT_EQ(bundles.back(), 1U);
}

}  // namespace
}  // namespace pemvora::platform::qt
