#pragma once

#include <windows.h>

#include <string>

namespace pemvora::app::win32 {

// Every child of `window` as the system holds it, one line each, in z-order (topmost first):
// id, class, client rectangle (left top width height), visible and tab-stop flags, the font's
// face, character height and weight, the check state of a check box or radio button ("checked",
// "unchecked", "-" for other kinds), "focus" on the control with the keyboard focus ("-" on the
// others), and the text, tab-separated. Read back through the Win32
// API alone, so that a test compares what the system shows with the layout table.
// A window laid out at another `dpi` than the table's 96 is told by a first line: "dpi", the DPI,
// "client" and the client area's width and height, "window" and the outer width and height,
// tab-separated.
std::string dumpLayout(HWND window, int dpi);

// The icons of `window`'s class as the system holds them, one line each: "icon" (GCLP_HICON) and
// "small icon" (GCLP_HICONSM), each with its width and height and the hexadecimal digest of its
// pixels (icon_picture.h), or "none", tab-separated.
std::string dumpClassIcons(HWND window);

}  // namespace pemvora::app::win32
