#pragma once

namespace pemvora::app::qt {

// The monitor window's process: starts the platform, creates the globals, registers their
// release as the exit routine, loads the main window (its controls, 时钟2 ticking, the
// window-created handler, then the window on screen) and runs the event loop until the window
// is closed. Returns 0, or -1 after one line on standard error when start-up fails. A single
// --help or --version is answered on standard output, without the platform.
int programEntry(int argc, char** argv);

}  // namespace pemvora::app::qt
