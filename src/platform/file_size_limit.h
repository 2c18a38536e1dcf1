#pragma once

namespace pemvora::platform {

// Makes a write past the process's file-size limit (`ulimit -f`, RLIMIT_FSIZE) fail with EFBIG
// like any other failed write, instead of ending the process with SIGXFSZ. Call once at the
// start of a program; it holds for the whole process.
void ignoreFileSizeLimitSignal();

}  // namespace pemvora::platform
