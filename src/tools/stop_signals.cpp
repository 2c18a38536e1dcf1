#include "tools/stop_signals.h"

#include <csignal>
#include <initializer_list>

namespace pemvora::tools {
namespace {

volatile std::sig_atomic_t stopFlag = 0;

void onStopSignal(int /*signal*/) {
    stopFlag = 1;
}

}  // namespace

void catchStopSignals() {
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

void clearStopRequest() {
    stopFlag = 0;
}

}  // namespace pemvora::tools
