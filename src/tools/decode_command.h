#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace pemvora::tools {

// `pemvora decode [FILE]`: the readings of a captured raw byte stream, one line per frame.
// Returns the process exit code.
int runDecode(std::span<const std::string> args, std::FILE* out, std::FILE* err);

// Decodes `bytes` with the monitor's own form and handlers and returns one line per decoded
// frame: voltage, current, power and resistance texts joined by commas.
std::vector<std::string> decodeReadings(std::span<const unsigned char> bytes);

}  // namespace pemvora::tools
