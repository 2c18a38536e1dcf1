#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "process.h"
#include "scene.h"

namespace pemvora::e2e {

// A high port on purpose: wine maps COM1 to COM4 to this machine's own serial lines.
inline constexpr int kWinePort = 17;

// A wine prefix in a folder of its own, made fresh (about 15 s) and removed with its server. Its
// programs have a home of their own there, which wine's Documents and Desktop folders lead to.
class WinePrefix {
public:
    // `display`: the X display of every program of the prefix, its desktop process included,
    // which wine starts once with the first program; empty for none.
    explicit WinePrefix(std::string display = {});
    ~WinePrefix();
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    [[nodiscard]] const std::filesystem::path& dir() const { return dir_; }
    // WINEPREFIX and wine's quiet; `more` ("NAME=value") on top.
    [[nodiscard]] std::vector<std::string> environment(
        const std::vector<std::string>& more = {}) const;

    // COM<port> of this prefix reaches `device` from now on.
    void mapPort(int port, const std::filesystem::path& device) const;
    // COM<port> reaches `device` and every other port of the window's list (COM1 to COM20)
    // /dev/null, from the next start of the prefix's programs on: wine gives this machine's own
    // serial lines the first port numbers that the registry leaves free, which are then past
    // the list. Throws when the links do not come out so.
    void mapOnlyPort(int port, const std::filesystem::path& device) const;

    // `wine PROGRAM ARGS...` started in `directory`, with `more` in its environment.
    [[nodiscard]] std::unique_ptr<Process> start(const std::filesystem::path& program,
                                                 std::vector<std::string> args,
                                                 const std::filesystem::path& directory,
                                                 const std::vector<std::string>& more = {}) const;

    // The Windows path of an existing Linux path, by winepath.
    [[nodiscard]] std::string windowsPath(const std::filesystem::path& linuxPath) const;

private:
    Finished run(const char* program, const std::vector<std::string>& args,
                 std::chrono::milliseconds timeout) const;

    std::filesystem::path dir_;
    std::string display_;
};

// A steady meter's frames (12.345 V, 1.234 A) for `seconds` at 2400 baud, in a file in `dir`.
std::filesystem::path writeSteadyCapture(const std::filesystem::path& dir, int seconds);

// `pemvora sim` replaying `capture` as port `port`, once its link stands in the scene; the
// device the link leads to.
std::unique_ptr<Process> startReplay(const Scene& scene, int port,
                                     const std::filesystem::path& capture,
                                     std::filesystem::path& device);

}  // namespace pemvora::e2e
