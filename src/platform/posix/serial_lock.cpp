/*
 * Finds, reads and judges the lock files that guard serial devices, and words the refusals that
 * follow from them. serialLockPath picks the file, readSerialLock parses it, and lockHolder weighs
 * the result against the LockPlace from thisLockPlace to tell whether the holder still lives.
 * removeLockOfLineLetGo and lockRefusalReason build on that verdict. No state is kept between
 * calls: files and processes are looked at anew, so a verdict may be out of date by the time a
 * caller acts on it.
 */
#include "platform/serial_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <thread>

#include "platform/number_text.h"

namespace pemvora::platform {
namespace {

// A lock file is five short lines; more than this is no lock file of QLockFile's.
constexpr std::size_t kMaxLockBytes = 4096;

// The start of the file at `path`, at most `limit` bytes; nullopt when it cannot be read.
std::optional<std::string> readStart(const char* path, std::size_t limit) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"),
                                                               &std::fclose);
    if (!file) {
        return std::nullopt;
    }
    std::string text(limit, '\0');
    // Shrinks the text to what was read; a longer file is cut at `limit` without a sign. A
    // directory can be opened this way but not read, and the error check below turns it into
    // nullopt.
    text.resize(std::fread(text.data(), 1, limit, file.get()));
    if (std::ferror(file.get()) != 0) {
        return std::nullopt;
    }
    return text;
}

std::string trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n";
    const std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(kSpace) - first + 1));
}

// The first of `paths` that can be read, trimmed; empty when none can.
std::string firstReadable(std::initializer_list<const char*> paths) {
    // The first file that can be read decides, even when it is empty; later ones are then not
    // tried.
    for (const char* path : paths) {
        if (const std::optional<std::string> text = readStart(path, 256)) {
            return trimmed(*text);
        }
    }
    return {};
}

std::string baseName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The file name of the program that process `pid` runs; empty when it cannot be seen (another
// user's process, or one just gone).
std::string programOf(pid_t pid) {
    const std::string link = "/proc/" + intToText(pid) + "/exe";
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
    if (n <= 0) {
        return {};
    }
    // readlink writes no terminating null, so its count is what ends the text.
    target.resize(static_cast<std::size_t>(n));
    return baseName(target);
}

std::string userName(uid_t uid) {
    std::string buffer(4096, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        return found->pw_name;
    }
    return "user " + intToText(static_cast<std::int64_t>(uid));
}

// "(pemvora, pid 5288" for the holder of `lock`, without the closing parenthesis.
std::string holderText(const SerialLock& lock) {
    // Left open because heldLockReason puts " on <host>" before the parenthesis for a holder on
    // another machine.
    return "(" + (lock.program.empty() ? "" : lock.program + ", ") + "pid " + intToText(lock.pid);
}

// "/LCK..pts_9" for /dev/pts/9: the device's path without "/dev/", each "/" made "_".
std::string lockFileName(std::string_view device) {
    constexpr std::string_view kDevices = "/dev/";
    if (device.starts_with(kDevices)) {
        device.remove_prefix(kDevices.size());
    }
    std::string name = "/LCK..";
    for (const char c : device) {
        name += c == '/' ? '_' : c;
    }
    return name;
}

}  // namespace

bool serialLockHeld(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return false;
    }
    // Tries the lock without waiting: EWOULDBLOCK means that another open of the file has it, even
    // one in this same process. A file that cannot be opened, or another error, counts as not
    // held.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // lets go of the lock if this took it
    return held;
}

std::vector<std::string> serialLockFolders(const std::string& tempFolder) {
    return {"/var/lock", "/etc/locks",        "/var/spool/locks", "/var/spool/uucp", "/tmp",
            "/var/tmp",  "/var/lock/lockdev", "/run/lock",        tempFolder};
}

std::string serialLockPath(const std::string& device, const std::vector<std::string>& folders) {
    // The order of the folders decides. A folder that may not be written is still chosen when the
    // device's lock file is already in it, so that an existing lock is found; without that file
    // the search goes on to the next folder.
    for (const std::string& folder : folders) {
        std::string path = folder + lockFileName(device);
        struct stat info {};
        if (::access(folder.c_str(), R_OK) == 0 &&
            (::stat(path.c_str(), &info) == 0 || ::access(folder.c_str(), W_OK) == 0)) {
            return path;
        }
    }
    return {};
}

std::string lockFolderProblem(const std::string& device, const std::vector<std::string>& folders) {
    const auto problem = [](const std::string& folder, const char* what) {
        // Saved first, because the calls below may change errno.
        const int error = errno;
        std::error_code ignored;
        // Shows where a linked folder really is, such as /run/lock for /var/lock; the name is
        // empty when that fails, and the given one is shown instead.
        std::string shown = std::filesystem::canonical(folder, ignored).string();
        std::string reason = std::strerror(error);
        reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
        return std::string("cannot ") + what + " the lock folder " +
               (shown.empty() ? folder : shown) + " (" + reason + ")";
    };
    // Only the first folder that exists is judged; unlike in serialLockPath, later ones are not
    // tried. An empty answer therefore means that this folder will do, or that none of them
    // exists.
    for (const std::string& folder : folders) {
        struct stat info {};
        if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            continue;
        }
        if (::access(folder.c_str(), R_OK) != 0) {
            return problem(folder, "read");
        }
        // A lock file already there makes write access to the folder unnecessary here. When both
        // tests fail, errno comes from access, which is the reason that `problem` reports.
        if (::stat((folder + lockFileName(device)).c_str(), &info) != 0 &&
            ::access(folder.c_str(), W_OK) != 0) {
            return problem(folder, "write");
        }
        return {};
    }
    return {};
}

std::optional<SerialLock> readSerialLock(const std::string& path) {
    const std::optional<std::string> text = readStart(path.c_str(), kMaxLockBytes);
    if (!text) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text->size() && lines.size() < 5) {
        std::size_t end = text->find('\n', start);
        if (end == std::string::npos) {
            end = text->size();
        }
        lines.push_back(text->substr(start, end - start));
        start = end + 1;
    }
    // Missing lines become empty texts, so a lock that holds a pid alone still gives a SerialLock,
    // with its program, host and ids empty.
    lines.resize(5);
    SerialLock lock;
    // QLockFile writes the pid alone; the UUCP locks of other serial programs pad it with
    // spaces, and some add their name and user on the same line.
    const std::string pid = trimmed(lines[0]);
    const auto [rest, error] = std::from_chars(pid.data(), pid.data() + pid.size(), lock.pid);
    // "5288 cu" gives pid 5288, while "5288x" and a number out of range are refused. Zero and
    // negative numbers must not pass, since kill would take them for process groups. The end is
    // tested before `rest` is read.
    if (error != std::errc{} || lock.pid <= 0 ||
        (rest != pid.data() + pid.size() && *rest != ' ' && *rest != '\t')) {
        return std::nullopt;
    }
    lock.program = lines[1];
    lock.host = lines[2];
    lock.machineId = lines[3];
    lock.bootId = lines[4];
    return lock;
}

LockPlace thisLockPlace() {
    LockPlace here;
    here.pid = ::getpid();
    std::string host(256, '\0');
    if (::gethostname(host.data(), host.size()) == 0) {
        // Cuts off the unused zeros of the buffer; with them the name would not equal the host
        // line of a lock.
        host.resize(host.find('\0'));
        here.host = host;
    }
    here.machineId = firstReadable({"/etc/machine-id", "/var/lib/dbus/machine-id"});
    here.bootId = firstReadable({"/proc/sys/kernel/random/boot_id"});
    return here;
}

// The order of the tests matters: a pid means something only on its own machine and within one
// boot, so both are settled before any process is looked at.
LockHolder lockHolder(const SerialLock& lock, const LockPlace& here) {
    bool sameMachine = lock.host.empty() || lock.host == here.host;
    if (!lock.machineId.empty() && !here.machineId.empty()) {
        sameMachine = lock.machineId == here.machineId;  // a host name may be shared
    }
    if (!sameMachine) {
        return LockHolder::OtherMachine;
    }
    if (!lock.bootId.empty() && lock.bootId != here.bootId) {
        return LockHolder::Ended;  // pids start again at each boot
    }
    if (lock.pid == here.pid) {
        return LockHolder::ThisProcess;
    }
    // Tested before the cast below, which could turn a larger number into the pid of some other
    // process.
    if (lock.pid > INT_MAX) {
        return LockHolder::Ended;  // no pid of this machine
    }
    const auto pid = static_cast<pid_t>(lock.pid);
    // Signal 0 only asks whether the process exists. Another user's process answers EPERM, which
    // still means that it lives, so ESRCH alone counts as ended.
    if (::kill(pid, 0) != 0 && errno == ESRCH) {
        return LockHolder::Ended;
    }
    // The pid taken again by another program: the holder has ended.
    const std::string program = programOf(pid);
    // An empty name means that the program could not be seen, which proves nothing, so the holder
    // then counts as running.
    if (!program.empty() && program != baseName(lock.program)) {
        return LockHolder::Ended;
    }
    return LockHolder::Running;
}

// Compares the targets of the process's descriptor links with `device` as text, so `device` has to
// be the real path, not a link to it. Doubt counts as open: a folder that may not be read, or a
// listing that breaks off, gives true, and removeLockOfLineLetGo then leaves the lock alone.
bool processHasDeviceOpen(std::int64_t pid, const std::string& device) {
    const std::string folder = "/proc/" + intToText(pid) + "/fd";
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) {
        return ec != std::errc::no_such_file_or_directory;  // gone, or not ours to see
    }
    for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
        std::error_code ignored;
        if (std::filesystem::read_symlink(it->path(), ignored) == device) {
            return true;
        }
    }
    return ec.value() != 0;
}

bool removeLockOfLineLetGo(const std::string& device, const std::string& lockPath,
                           const LockPlace& here) {
    const std::optional<SerialLock> lock =
        lockPath.empty() ? std::nullopt : readSerialLock(lockPath);
    if (!lock || lockHolder(*lock, here) != LockHolder::Running ||
        processHasDeviceOpen(lock->pid, device)) {
        return false;
    }
    const auto stillTheSameLock = [&] {
        const std::optional<SerialLock> now = readSerialLock(lockPath);
        // Comparing pids notices a lock that another process has taken meanwhile; that one must
        // not be removed.
        return now && now->pid == lock->pid;
    };
    constexpr auto kStep = std::chrono::milliseconds(10);
    // Gives the holder up to 100 steps of 10 ms, about one second, to remove its lock itself.
    for (int step = 0; step < 100 && stillTheSameLock(); ++step) {
        std::this_thread::sleep_for(kStep);
    }
    if (stillTheSameLock()) {
        std::error_code ec;
        std::filesystem::remove(lockPath, ec);
        return !ec;
    }
    // The old lock is gone, but the port need not be free: another process may have put its own
    // lock there during the wait.
    return true;
}

std::string lockWriteProblem(const std::string& lockPath, const LockPlace& here) {
    // Beside the lock, under a name of this process's own, so that no other program takes it
    // for the lock while it stands; the lines the lock file would hold.
    const std::string probe = lockPath + "." + intToText(here.pid);
    // Writing real content matters: on a full disk a file can often still be created, and only the
    // write fails.
    const std::string text = intToText(here.pid) + "\n" + programOf(::getpid()) + "\n" + here.host +
                             "\n" + here.machineId + "\n" + here.bootId + "\n";
    int error = 0;
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        // A file already standing under the probe's name tells nothing about rights or room, so it
        // is not reported as a problem.
        error = errno == EEXIST ? 0 : errno;
    } else {
        std::size_t written = 0;
        while (written < text.size()) {
            const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                // A write that takes nothing sets no errno, so it is reported as a full disk;
                // without the break the loop would not end.
                error = n < 0 ? errno : ENOSPC;
                break;
            }
            written += static_cast<std::size_t>(n);
        }
        ::close(fd);
        ::unlink(probe.c_str());
    }
    if (error == 0) {
        return {};
    }
    std::string reason = std::strerror(error);
    reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    return "cannot write the lock file " + lockPath + ": " + reason;
}

// Gives an empty text for Ended, by which lockRefusalReason knows that the lock is a leftover. A
// holder elsewhere reads "(pemvora, pid 5288 on lab)".
std::string heldLockReason(const std::string& device, const SerialLock& lock, LockHolder holder) {
    switch (holder) {
        case LockHolder::ThisProcess:
            return "in use by this program: " + device + " is open already";
        case LockHolder::Running:
            return "in use by another program: " + device + " " + holderText(lock) + ")";
        case LockHolder::OtherMachine:
            return "in use by another program: " + device + " " + holderText(lock) + " on " +
                   lock.host + ")";
        case LockHolder::Ended:
            break;
    }
    return {};
}

std::string lockRefusalReason(const std::string& device, const std::string& lockPath,
                              const LockPlace& here) {
    const std::optional<SerialLock> lock =
        lockPath.empty() ? std::nullopt : readSerialLock(lockPath);
    // No lock path, an unreadable file and one without a valid pid all end here: there is no lock
    // to blame for the refusal.
    if (!lock) {
        return {};
    }
    LockHolder holder = lockHolder(*lock, here);
    // A holder that runs a program rebuilt since ("pemvora (deleted)") looks like a reused pid,
    // but it still holds its file; so does a holder seen through a pid namespace.
    if (holder == LockHolder::Ended && serialLockHeld(lockPath)) {
        holder = LockHolder::Running;
    }
    if (std::string held = heldLockReason(device, *lock, holder); !held.empty()) {
        return held;
    }
    std::string reason = "locked by a program that has ended: " + device + " " + holderText(*lock) +
                         "); remove its lock file " + lockPath;
    struct stat info {};
    // The hint with sudo appears only for another user's file, because in a sticky folder such as
    // /tmp a plain user cannot remove it. If stat fails, the reason goes without it.
    if (::stat(lockPath.c_str(), &info) == 0 && info.st_uid != ::geteuid()) {
        reason +=
            ", which belongs to " + userName(info.st_uid) + ", e.g. 'sudo rm " + lockPath + "'";
    }
    return reason;
}

}  // namespace pemvora::platform
