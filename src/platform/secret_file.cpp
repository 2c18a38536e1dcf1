#include "platform/secret_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace pemvora::platform {
namespace {

// A secret longer than this is not a password.
constexpr std::size_t kMaxLength = 4096;

}  // namespace

std::optional<std::string> readSecretFile(const std::string& path, std::string& error) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    std::string line;
    for (int c = std::fgetc(file.get()); c != EOF && c != '\n'; c = std::fgetc(file.get())) {
        if (line.size() == kMaxLength) {
            error = "its first line is longer than 4096 bytes";
            return std::nullopt;
        }
        line += static_cast<char>(c);
    }
    if (std::ferror(file.get()) != 0) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (line.empty()) {
        error = "its first line is empty";
        return std::nullopt;
    }
    return line;
}

}  // namespace pemvora::platform
