#pragma once

#include <optional>
#include <string>

namespace pemvora::platform {

// The first line of a small text file, such as a password file, without its line end (LF or
// CR LF). nullopt when the file cannot be read or its first line is empty; `error` then says
// why, without any of the file's contents.
std::optional<std::string> readSecretFile(const std::string& path, std::string& error);

}  // namespace pemvora::platform
