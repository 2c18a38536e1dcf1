#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace pemvora::tools {

// The whole of `pemvora`: `args` are the words after the program's name; the first names the
// command (or is -h, --help, help, -V, --version). Returns the process exit code.
int runPemvora(std::span<const std::string> args, std::FILE* out, std::FILE* err);

// The names of the commands of this build (not `help`).
std::vector<std::string> commandNames();

}  // namespace pemvora::tools
