#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "process.h"

namespace pemvora::e2e {

// A scratch folder (its path has a space and Chinese characters) holding copies of the built
// programs, so that the daily log and the COM<n> links of `pemvora sim` land beside the
// executables there, as on a user's machine.
class Scene {
public:
    Scene();

    [[nodiscard]] const std::filesystem::path& dir() const { return scratch_.path(); }
    [[nodiscard]] std::filesystem::path pemvora() const { return dir() / "pemvora"; }
    [[nodiscard]] std::filesystem::path meter() const { return dir() / "pemvora-meter"; }

    // What every child gets on top of the test's environment: a user port folder of its own
    // (so that no link of another run is found), a home of its own (HOME, XDG_CONFIG_HOME)
    // unless `more` names one, and LeakSanitizer's excuse for fontconfig.
    [[nodiscard]] std::vector<std::string> environment(
        const std::vector<std::string>& more = {}) const;

    // `pemvora ARGS...` started in the scene.
    [[nodiscard]] std::unique_ptr<Process> start(const std::vector<std::string>& args,
                                                 const std::vector<std::string>& more = {}) const;

    // `pemvora sim --port N --scenario SCENARIO`, once its link COM<N> stands beside the
    // executable.
    [[nodiscard]] std::unique_ptr<Process> startSim(int port,
                                                    const std::string& scenario = "steady") const;

private:
    ScratchDirectory scratch_;
};

// Runs `pemvora ARGS...` to its end within `timeout`; its exit code, stdout and stderr.
struct Finished {
    std::optional<int> status;
    std::string out;
    std::string err;
};
Finished runToEnd(std::unique_ptr<Process> process, std::chrono::milliseconds timeout);

}  // namespace pemvora::e2e
