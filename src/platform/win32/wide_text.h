#pragma once

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace pemvora::platform::win32 {

// Texts are UTF-8 inside the program; every path and text handed to Windows is UTF-16, never
// the ANSI code page (which need not hold the characters of a folder's name).
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The program's arguments as Windows has them, in UTF-16, made UTF-8, without the program's
// name: main's own are in the ANSI code page.
std::vector<std::string> commandLineArguments();

// A Windows error code as the error that POSIX names for the same failure (ERROR_ACCESS_DENIED
// is "permission denied"), so that messages read as on Linux; a code without a counterpart stays
// a system error.
std::error_code windowsError(unsigned long code);

// windowsError(GetLastError()).
std::error_code lastWindowsError();

}  // namespace pemvora::platform::win32
