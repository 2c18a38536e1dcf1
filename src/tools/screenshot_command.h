#pragma once

#include <cstdio>
#include <span>
#include <string>

namespace pemvora::tools {

// `pemvora screenshot FILE [--rect X,Y,W,H] [--every DURATION]`: connects to the X display named
// by $DISPLAY as a Qt GUI client (the xcb platform), grabs the whole screen, crops it to --rect
// when given, and saves it to FILE as PNG. With --every it grabs again every DURATION, replacing
// FILE each time (written beside it and renamed, so that a reader never sees half a picture),
// until SIGINT, SIGTERM or SIGHUP arrives. Returns the process exit code: 0; 1 when the display
// cannot be reached, the screen cannot be grabbed or FILE cannot be written; 2 for a usage
// error or a --rect that does not lie on the screen.
int runScreenshot(std::span<const std::string> args, std::FILE* out, std::FILE* err);

}  // namespace pemvora::tools
