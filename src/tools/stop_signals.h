#pragma once

namespace pemvora::tools {

// Catches SIGINT, SIGTERM and SIGHUP so that a long-running command can end cleanly: a blocking
// call returns early with EINTR and stopRequested() turns true.
void catchStopSignals();

[[nodiscard]] bool stopRequested();

// Forgets an earlier request, for a command run twice in one process (tests).
void clearStopRequest();

}  // namespace pemvora::tools
