/*
 * Reads a file in pieces of 512 bytes up to its first LF and hands back that line, or a reason for
 * refusing it. The reason is a fixed text or the system's message.
 */
#include "platform/secret_file.h"

#include <array>

#include "platform/sequential_file.h"

namespace pemvora::platform {
namespace {

// A secret longer than this is not a password.
constexpr std::size_t kMaxLength = 4096;

}  // namespace

std::optional<std::string> readSecretFile(const std::string& path, std::string& error) {
    SequentialFile file(path);
    std::string line;
    std::array<char, 512> buffer{};
    bool ended = false;
    while (!ended && !file.error()) {
        const std::size_t got = file.read(buffer.data(), buffer.size());
        if (got == 0) {
            break;
        }
        for (std::size_t i = 0; i < got && !ended; ++i) {
            ended = buffer[i] == '\n';
            if (ended) {
                break;
            }
            // Tested before the byte is added: 4096 bytes pass, one more refuses the file. A CR
            // before the LF counts too, as it is cut off only later.
            if (line.size() == kMaxLength) {
                error = "its first line is longer than 4096 bytes";
                return std::nullopt;
            }
            line += buffer[i];
        }
    }
    // read() gives 0 at the end and after a failure alike; without this test a line cut short by a
    // failed read would be returned as whole.
    if (file.error()) {
        error = file.error().message();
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
