/*
 * Runs a callable in a forked child and carries the text it returns back through a pipe, so that
 * giving up root touches only the child. The parent reads to the end of the pipe, then reaps the
 * child and picks the text or a message by its exit status.
 */
#include "platform/testing/as_nobody.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>

namespace pemvora::testing {
namespace {

constexpr uid_t kNobody = 65534;
constexpr int kCannotDropRoot = 3;

}  // namespace

std::string runAsNobody(const std::function<std::string()>& run) {
    int result[2];
    if (::pipe(result) != 0) {
        return "(no pipe to the child)";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(result[0]);
        // Groups and gid go first, because after setuid the process no longer has the right to
        // change them.
        if (::getuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            ::_exit(kCannotDropRoot);
        }
        const std::string text = run();
        [[maybe_unused]] const ssize_t n = ::write(result[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(result[1]);
    std::string text;
    char buffer[512];
    ssize_t n = 0;
    // The read gives 0 only once every write end is closed, hence the parent's own close above.
    // Reading before waitpid keeps a child whose text overfills the pipe from blocking for ever.
    while (child > 0 && (n = ::read(result[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(result[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        return "(no child)";
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kCannotDropRoot) {
        return "(the child could not drop root)";
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "(the child failed: status " + std::to_string(status) + ")";
    }
    return text;
}

}  // namespace pemvora::testing
