#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace pemvora::tools {

// Hands each piece of bytes read to the decoder, which prints what it decoded.
using BytesSink = std::function<void(std::span<const unsigned char>)>;

// When `name` is a serial line (a terminal device on Linux, COM<n> on Windows), `pemvora
// decode` reads it live: opened as the monitor opens its port, set to 2400 baud 8N1, read until a
// stop request or until the line goes away. Returns the exit code then, nullopt for anything
// else, which is read as a file.
std::optional<int> decodeLiveLine(const std::string& name, const BytesSink& feed, std::FILE* err);

// Makes standard input read bytes as they are (Windows would turn CR LF into LF and end at
// Ctrl-Z); nothing to do elsewhere.
void readStandardInputAsBytes();

// The file at `path` opened for reading bytes, as std::fopen(path, "rb") does, but with the
// path in UTF-8 on every system; null with errno set when it cannot be opened.
std::FILE* openBytesFile(const std::string& path);

}  // namespace pemvora::tools
