#pragma once

#include <string>
#include <vector>

#include "platform/child_process.h"

// What startChild() hands CreateProcessW, apart so that a test reads it as it is.
namespace pemvora::platform::win32 {

// The command line of `program` (as named) with `arguments`, each of which the Microsoft C
// runtime and CommandLineToArgvW read back whole: the program's name in quotes (they read the
// first word to the next quote, without escapes; a file name holds no quote), then each argument
// as it is when it holds no blank or quote and is not empty, else in quotes with each quote
// escaped by a backslash and the backslashes before a quote (or the closing one) doubled.
std::wstring commandLineOf(const std::wstring& program, const std::vector<std::string>& arguments);

// The child's environment block (CREATE_UNICODE_ENVIRONMENT): `own`, the monitor's entries
// ("NAME=value", the hidden ones of the current folders as "=C:=C:\x"), less the names the
// command sets or removes (in any case: Windows' names are the same whatever their case), then the
// ones it sets, sorted by name as CreateProcess asks (ordinal, case left out of it), each ended
// by a NUL and the block by another.
std::wstring environmentBlockOf(const std::vector<std::wstring>& own, const ChildCommand& command);

}  // namespace pemvora::platform::win32
