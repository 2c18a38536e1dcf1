#pragma once

#include <cstdio>
#include <string>

namespace pemvora::tools {

// What a command of the tool wrote and the exit code it gave.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

inline std::string readAll(std::FILE* f) {
    std::rewind(f);
    std::string text;
    char buffer[512];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        text.append(buffer, n);
    }
    return text;
}

// Runs `command(out, err)` with both streams in temporary files.
template <typename Command>
Outcome capture(Command command) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = command(out, err);
    Outcome outcome{status, readAll(out), readAll(err)};
    std::fclose(out);
    std::fclose(err);
    return outcome;
}

}  // namespace pemvora::tools
