/*
 * Starts a second copy of the running test program, filtered to the current test, inside fresh
 * user, mount and network namespaces. The parent prepares arguments, environment and id maps,
 * forks, and then reads a pipe until it closes. The child enters the namespaces, brings the
 * loopback up and execs the program, or sends the failed step and its reason down the pipe. An
 * environment marker tells the copy that it is the copy.
 */
#include "private_network.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

extern char** environ;

namespace pemvora::platform::mqtt {
namespace {

constexpr const char* kMarker = "PEMVORA_PRIVATE_NETWORK";

// Opens without O_CREAT, so a missing file is a failure. The kernel takes an id map in one write,
// which is why a short write counts as failed and is not continued.
bool writeWhole(const char* path, std::string_view text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
}

// Between fork and exec, so system calls only. Returns the step that failed, or null.
const char* enterPrivateNetwork(const std::string& uidMap, const std::string& gidMap,
                                const char* resolvConf) {
    // The new user namespace gives the process the rights over the other two, so an ordinary user
    // can make all three in one call.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0) {
        return "unshare (user, mount and network namespaces)";
    }
    // Without this an unprivileged process may not map its group.
    if (!writeWhole("/proc/self/setgroups", "deny") || !writeWhole("/proc/self/uid_map", uidMap) ||
        !writeWhole("/proc/self/gid_map", gidMap)) {
        return "mapping the user to root of the namespace";
    }
    // The bind mount must stay in this namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return "making the mounts private";
    }
    if (::mount(resolvConf, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) {
        return "mounting the test's resolv.conf on /etc/resolv.conf";
    }
    // A new network namespace has a loopback, down.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    // Three bytes: the two letters and the terminating zero.
    std::memcpy(request.ifr_name, "lo", 3);
    if (fd < 0 || ::ioctl(fd, SIOCGIFFLAGS, &request) != 0) {
        return "reading the loopback's flags";
    }
    // SIOCSIFFLAGS sets the whole set of flags, so IFF_UP is added to those just read.
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    if (::ioctl(fd, SIOCSIFFLAGS, &request) != 0) {
        return "bringing the loopback up";
    }
    ::close(fd);
    return nullptr;
}

}  // namespace

// Only the marker's presence counts, not its value. A test must ask this before it calls
// runTestInPrivateNetwork, or each copy would start another copy.
bool inPrivateNetwork() {
    return std::getenv(kMarker) != nullptr;
}

PrivateRun runTestInPrivateNetwork(const std::filesystem::path& resolvConf) {
    // Everything the child needs is made before the fork.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::vector<char*> args{const_cast<char*>(program.c_str()), const_cast<char*>(filter.c_str()),
                            nullptr};
    std::string marker = std::string(kMarker) + "=1";
    std::vector<char*> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.push_back(*variable);
    }
    environment.push_back(marker.data());
    environment.push_back(nullptr);
    // Read before the fork, because after unshare the ids read as the overflow id until a map is
    // written. For user 1000 the text is "0 1000 1": id 0 inside is 1000 outside, for a range of
    // one.
    const std::string uidMap = "0 " + std::to_string(::getuid()) + " 1";
    const std::string gidMap = "0 " + std::to_string(::getgid()) + " 1";
    const std::string resolvPath = resolvConf.string();

    // The child writes why it could not start the copy to this pipe; a successful exec closes it.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return {"pipe2: " + std::string(std::strerror(errno)), -1};
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return {"fork: " + std::string(std::strerror(errno)), -1};
    }
    if (child == 0) {
        ::close(report[0]);
        const char* failed = enterPrivateNetwork(uidMap, gidMap, resolvPath.c_str());
        if (failed == nullptr) {
            ::execve(program.c_str(), args.data(), environment.data());
            failed = "execve";
        }
        // Saved at once, since the writes below may change errno.
        const int error = errno;
        (void)!::write(report[1], failed, std::strlen(failed));
        (void)!::write(report[1], ": ", 2);
        const char* reason = std::strerror(error);
        (void)!::write(report[1], reason, std::strlen(reason));
        ::_exit(127);
    }
    ::close(report[1]);
    PrivateRun run;
    char buffer[256];
    // Reading ends at 0, once no write end is open. The parent has closed its own above, or this
    // would wait forever; the child's goes with exec or exit. An interrupted read is tried again.
    for (ssize_t got = 0; (got = ::read(report[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0) {
            run.unavailable.append(buffer, static_cast<std::size_t>(got));
        } else if (errno != EINTR) {
            break;
        }
    }
    ::close(report[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit with 1 gives 1; an end by SIGKILL, signal 9, gives 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

}  // namespace pemvora::platform::mqtt
