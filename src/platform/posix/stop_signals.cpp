#include "platform/stop_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <initializer_list>
#include <system_error>
#include <thread>
#include <utility>

namespace pemvora::platform {
namespace {

// Set by the handler and by the signals' thread: a lock-free atomic, which a handler may use.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> stopFlag{0};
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

constexpr std::initializer_list<int> kStopSignals = {SIGINT, SIGTERM, SIGHUP};

sigset_t stopSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kStopSignals) {
        sigaddset(&set, signal);
    }
    return set;
}

}  // namespace

bool takeStopSignalsOnThread(std::function<void()> onStop) {
    const sigset_t set = stopSignalSet();
    sigset_t before;
    if (::pthread_sigmask(SIG_BLOCK, &set, &before) != 0) {
        return false;
    }
    try {
        // Started with the signals blocked, so it never runs the handler either: sigwait()
        // takes each one.
        std::thread([set, onStop = std::move(onStop)] {
            for (;;) {
                int signal = 0;
                if (::sigwait(&set, &signal) != 0) {
                    return;
                }
                stopFlag = 1;
                if (onStop) {
                    onStop();
                }
            }
        }).detach();
    } catch (const std::system_error&) {
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return false;
    }
    return true;
}

void catchStopSignals() {
    if (stopPipe[0] < 0 && ::pipe2(stopPipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        stopPipe[0] = stopPipe[1] = -1;  // then only the flag tells
    }
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a sleep or read returns at once
    for (const int signal : kStopSignals) {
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

}  // namespace pemvora::platform
