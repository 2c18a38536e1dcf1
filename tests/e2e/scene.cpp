#include "scene.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <utility>

namespace pemvora::e2e {
namespace fs = std::filesystem;

Scene::Scene() {
    fs::copy_file(PEMVORA_PROGRAM, pemvora());
    fs::copy_file(PEMVORA_METER_PROGRAM, meter());
    // LeakSanitizer's excuses for the window on a real X server, both inside system libraries
    // and never ours: fontconfig keeps a pattern of its own cache until exit (as the GUI tests
    // excuse), and libdbus a buffer of its failed look for a session bus.
    std::ofstream(dir() / "lsan.supp") << "leak:libfontconfig.so\nleak:libdbus-1.so\n";
    fs::create_directory(dir() / "run");
    fs::permissions(dir() / "run", fs::perms::owner_all);
    fs::create_directories(dir() / "home" / ".config");
}

std::vector<std::string> Scene::environment(const std::vector<std::string>& more) const {
    std::vector<std::string> entries{
        "XDG_RUNTIME_DIR=" + (dir() / "run").string(),
        // quoted: the path has spaces
        "LSAN_OPTIONS=suppressions=\"" + (dir() / "lsan.supp").string() + "\""};
    // A home of its own, so that no settings file or documents folder of the user running the
    // tests is read or written; `more` may name other folders.
    for (const auto& [name, folder] : {std::pair{"HOME", dir() / "home"},
                                       std::pair{"XDG_CONFIG_HOME", dir() / "home" / ".config"}}) {
        const std::string prefix = std::string(name) + "=";
        if (std::none_of(more.begin(), more.end(),
                         [&](const std::string& entry) { return entry.starts_with(prefix); })) {
            entries.push_back(prefix + folder.string());
        }
    }
    entries.insert(entries.end(), more.begin(), more.end());
    return entries;
}

std::unique_ptr<Process> Scene::start(const std::vector<std::string>& args,
                                      const std::vector<std::string>& more) const {
    return std::make_unique<Process>(pemvora(), args, dir(), environment(more));
}

std::unique_ptr<Process> Scene::startSim(int port, const std::string& scenario) const {
    auto sim = start({"sim", "--port", std::to_string(port), "--scenario", scenario});
    const fs::path link = dir() / ("COM" + std::to_string(port));
    if (!waitUntil([&] { return fs::exists(link); }, std::chrono::seconds(5))) {
        throw std::runtime_error("pemvora sim made no link " + link.string() + ": " +
                                 sim->errors());
    }
    return sim;
}

Finished runToEnd(std::unique_ptr<Process> process, std::chrono::milliseconds timeout) {
    Finished finished;
    finished.status = process->wait(timeout);
    finished.out = process->output();
    finished.err = process->errors();
    return finished;
}

}  // namespace pemvora::e2e
