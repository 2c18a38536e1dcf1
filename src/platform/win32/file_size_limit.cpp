#include "platform/file_size_limit.h"

namespace pemvora::platform {

// Windows has no file-size limit of a process and no signal for it: a write that does not fit
// fails on its own.
void ignoreFileSizeLimitSignal() {}

}  // namespace pemvora::platform
