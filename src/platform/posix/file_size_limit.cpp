/*
 * Ignores SIGXFSZ process-wide, so a write past the file size limit fails with EFBIG.
 */
#include "platform/file_size_limit.h"

#include <signal.h>

namespace pemvora::platform {

void ignoreFileSizeLimitSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace pemvora::platform
