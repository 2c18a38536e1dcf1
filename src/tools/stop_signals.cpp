#include "tools/stop_signals.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace pemvora::tools {
namespace {

volatile std::sig_atomic_t stopFlag = 0;
// The pipe whose read end stopSignalDescriptor() gives; both ends non-blocking, made once.
int stopPipe[2] = {-1, -1};

void onStopSignal(int /*signal*/) {
    stopFlag = 1;
    if (stopPipe[1] >= 0) {
        const int saved = errno;
        // A full pipe already wakes its reader; nothing else to do then.
        const ssize_t written = ::write(stopPipe[1], "", 1);
        static_cast<void>(written);
        errno = saved;
    }
}

}  // namespace

void catchStopSignals() {
    if (stopPipe[0] < 0 && ::pipe2(stopPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        stopPipe[0] = stopPipe[1] = -1;  // then only the flag tells
    }
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a sleep or read returns at once
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
}

bool stopRequested() {
    return stopFlag != 0;
}

int stopSignalDescriptor() {
    return stopPipe[0];
}

void clearStopRequest() {
    stopFlag = 0;
    char bytes[64];
    while (stopPipe[0] >= 0 && ::read(stopPipe[0], bytes, sizeof bytes) > 0) {
    }
}

std::int64_t monotonicNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

bool sleepUntil(std::int64_t deadlineNs) {
    const timespec deadline{static_cast<time_t>(deadlineNs / 1'000'000'000),
                            static_cast<long>(deadlineNs % 1'000'000'000)};
    while (!stopRequested()) {
        const int result = ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
        if (result == 0) {
            return !stopRequested();
        }
        if (result != EINTR) {
            return false;
        }
    }
    return false;
}

}  // namespace pemvora::tools
