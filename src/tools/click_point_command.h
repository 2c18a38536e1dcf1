#pragma once

#include <cstdio>
#include <span>
#include <string>

namespace pemvora::tools {

// `pemvora click-point CONTROL`: where to click the window's control of that name (打开串口 is
// 按钮1), as "X Y" in pixels from the client area's top left corner, for scripts that drive
// the window with xdotool. Returns the process exit code.
int runClickPoint(std::span<const std::string> args, std::FILE* out, std::FILE* err);

}  // namespace pemvora::tools
