#include "tools/stop_signals.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <csignal>

namespace pemvora::tools {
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

}  // namespace
}  // namespace pemvora::tools
