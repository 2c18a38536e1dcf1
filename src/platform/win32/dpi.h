#pragma once

#include <windows.h>

// The DPI of the screen a window is on, through the functions of newer Windows where they are
// (looked up in user32 at run time, so that the program still starts without them) and the
// screen's system DPI where they are not.
namespace pemvora::platform::win32 {

// The DPI the system made its stock objects and metrics at: LOGPIXELSY of the screen.
int systemDpi();

// The DPI of the monitor `window` is on (GetDpiForWindow, Windows 10 1607 and later); the
// system DPI without it.
int windowDpi(HWND window);

// The outer rectangle of a window of that style whose client area is `width` × `height` at
// `dpi`, placed at (0, 0) of the client (AdjustWindowRectExForDpi, Windows 10 1607 and later;
// without it AdjustWindowRectEx, which measures at the system DPI).
RECT outerRect(int width, int height, DWORD style, DWORD exStyle, int dpi);

}  // namespace pemvora::platform::win32
