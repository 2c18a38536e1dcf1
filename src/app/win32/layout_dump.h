#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace pemvora::app::win32 {

// Every child of `window` as the system holds it, one line each, in z-order (topmost first):
// id, class, client rectangle (left top width height), visible and tab-stop flags, the font's
// face, character height and weight, the check state of a check box or radio button ("checked",
// "unchecked", "-" for other kinds), "focus" on the control with the keyboard focus ("-" on the
// others), the text, and the tip its tooltip would show now (line breaks as \n, "-" for none),
// tab-separated. Read back through the Win32 API alone, so that a test compares what the system
// shows with the layout table. A window laid out at another `dpi` than the table's 96 is told by
// a first line: "dpi", the DPI, "client" and the client area's width and height, "window" and
// the outer width and height, tab-separated.
std::string dumpLayout(HWND window, int dpi);

// Writes what `dump` gives into the file at `path` (UTF-8) now and then every `period` while the
// thread of `window` runs its message loop, each time whole: a reader sees one dump or the next,
// never a part. For a test that watches the window as it is worked.
void dumpEvery(HWND window, const std::string& path, UINT period,
               std::function<std::string()> dump);

// Writes `text` into the file at `path` whole, replacing what it held: into a file beside it
// first, then moved over it.
void replaceFile(const std::string& path, const std::string& text);

// The icons of `window`'s class as the system holds them, one line each: "icon" (GCLP_HICON) and
// "small icon" (GCLP_HICONSM), each with its width and height and the hexadecimal digest of its
// pixels (icon_picture.h), or "none", tab-separated.
std::string dumpClassIcons(HWND window);

}  // namespace pemvora::app::win32
