#include "platform/stop_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>

namespace pemvora::platform {
namespace {

bool readable(int descriptor) {
    pollfd ready{descriptor, POLLIN, 0};
    return ::poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0;
}

// An event loop waits on the descriptor instead of polling the flag: each stop signal makes it
// readable at once, and it stays so until the request is cleared.
TEST(StopSignals, EachStopSignalWakesTheDescriptorUntilTheRequestIsCleared) {
    catchStopSignals();
    clearStopRequest();
    const int descriptor = stopSignalDescriptor();
    ASSERT_GE(descriptor, 0);
    EXPECT_FALSE(readable(descriptor));
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        ASSERT_EQ(std::raise(signal), 0);
        EXPECT_TRUE(stopRequested());
        EXPECT_TRUE(readable(descriptor));
        ASSERT_EQ(std::raise(signal), 0);  // a second one before anybody looked
        clearStopRequest();
        EXPECT_FALSE(stopRequested());
        EXPECT_FALSE(readable(descriptor));
    }
    catchStopSignals();  // a command run again keeps the same pipe
    EXPECT_EQ(stopSignalDescriptor(), descriptor);
}

// Whether `signal` is blocked in the calling thread.
bool blockedHere(int signal) {
    sigset_t mask;
    return ::pthread_sigmask(SIG_BLOCK, nullptr, &mask) == 0 && sigismember(&mask, signal) == 1;
}

// What a process whose stop signals go to a thread of their own sees of each signal sent to it:
// the thread takes it (no handler runs: the pipe stays empty), the flag turns true and the
// callback runs; a thread started afterwards has them blocked too. Returns the first fault.
const char* signalsOnTheirThread() {
    catchStopSignals();
    clearStopRequest();
    std::mutex mutex;
    std::condition_variable called;
    int calls = 0;
    if (!takeStopSignalsOnThread([&] {
            const std::lock_guard lock(mutex);
            ++calls;
            called.notify_all();
        })) {
        return "the thread was not started";
    }
    bool laterThreadBlocks = false;
    std::thread([&] { laterThreadBlocks = blockedHere(SIGTERM) && blockedHere(SIGHUP); }).join();
    if (!laterThreadBlocks) {
        return "a thread started later may take the signals";
    }
    int expected = 0;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        clearStopRequest();
        ::kill(::getpid(), signal);  // to the process: any thread that does not block it
        std::unique_lock lock(mutex);
        // Patience for a loaded machine only: the call comes as soon as the thread runs.
        if (!called.wait_for(lock, std::chrono::seconds(30), [&] { return calls > expected; })) {
            return "the callback never ran";
        }
        ++expected;
        if (!stopRequested()) {
            return "the flag was not set";
        }
        if (readable(stopSignalDescriptor())) {
            return "the handler ran";
        }
    }
    return nullptr;
}

// Run in a child process: the signals stay blocked for the rest of a process's life.
TEST(StopSignals, OnTheirOwnThreadEachSignalSetsTheFlagAndCallsBack) {
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        const char* fault = signalsOnTheirThread();
        const std::string text = fault == nullptr ? "" : fault;
        static_cast<void>(!::write(report[1], text.data(), text.size()));
        ::_exit(fault == nullptr ? 0 : 1);
    }
    ::close(report[1]);
    std::string fault;
    char bytes[128];
    for (ssize_t got = 0; (got = ::read(report[0], bytes, sizeof bytes)) > 0;) {
        fault.append(bytes, static_cast<std::size_t>(got));
    }
    ::close(report[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << fault;
    EXPECT_EQ(fault, "");
}

}  // namespace
}  // namespace pemvora::platform
