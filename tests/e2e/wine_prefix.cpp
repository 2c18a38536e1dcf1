/*
 * Builds a throwaway wine prefix in the temp directory and runs Windows programs in it, with the
 * replayed meter's frames to feed them. The constructor boots the prefix, and every wine program
 * started here gets its variables from environment(), which ties it to this prefix's folder. A COM
 * port is a symlink in the prefix's dosdevices folder. A test takes the device from startReplay(),
 * hands it to mapPort() or mapOnlyPort(), and then starts the program that opens the port.
 */
#include "wine_prefix.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>
#include <utility>

namespace pemvora::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

WinePrefix::WinePrefix(std::string display) : display_(std::move(display)) {
    std::string pattern = (fs::temp_directory_path() / "pemvora-wine-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's in place, so `pattern` is the folder's real
    // path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("no folder for a wine prefix");
    }
    dir_ = pattern;
    fs::create_directory(dir_ / "home");
    if (const Finished boot = run(PEMVORA_WINEBOOT, {"-i"}, 120s); boot.status != 0) {
        throw std::runtime_error("wineboot failed: " + boot.err);
    }
    // Waits for the server that wineboot started to end, so the first program finds a finished
    // prefix.
    run(PEMVORA_WINESERVER, {"-w"}, 60s);
}

WinePrefix::~WinePrefix() {
    // The server goes first, as programs still running could write into the folder while it is
    // being removed.
    run(PEMVORA_WINESERVER, {"-k"}, 30s);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

std::vector<std::string> WinePrefix::environment(const std::vector<std::string>& more) const {
    // WINEDEBUG keeps wine's own messages out of the error output, which tests compare word for
    // word; the overrides keep wineboot from offering to install Mono and Gecko.
    std::vector<std::string> entries{"WINEPREFIX=" + dir_.string(),
                                     "HOME=" + (dir_ / "home").string(), "WINEDEBUG=-all",
                                     "WINEDLLOVERRIDES=mscoree,mshtml="};
    if (!display_.empty()) {
        entries.push_back("DISPLAY=" + display_);
    }
    entries.insert(entries.end(), more.begin(), more.end());
    return entries;
}

void WinePrefix::mapPort(int port, const fs::path& device) const {
    const fs::path link = dir_ / "dosdevices" / ("com" + std::to_string(port));
    std::error_code ignored;
    // create_symlink fails on a name that exists. This removes the old link itself, not the device
    // it leads to.
    fs::remove(link, ignored);
    fs::create_symlink(device, link);
}

void WinePrefix::mapOnlyPort(int port, const fs::path& device) const {
    const fs::path ports = dir_ / "ports.reg";
    {
        // The block closes the file, so the whole text is written before reg import reads it.
        std::ofstream out(ports, std::ios::binary);
        out << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]\r\n";
        for (int n = 1; n <= 20; ++n) {
            out << "\"COM" << n << "\"=\"" << (n == port ? device.string() : "/dev/null")
                << "\"\r\n";
        }
    }
    if (const Finished imported = run(PEMVORA_WINE, {"reg", "import", ports.string()}, 60s);
        imported.status != 0) {
        throw std::runtime_error("wine reg import failed: " + imported.err);
    }
    // The links are made as the prefix's services start: end them, start them afresh.
    run(PEMVORA_WINESERVER, {"-k"}, 30s);
    // Without this wait the next program could still meet the old server, and no services would
    // start afresh.
    run(PEMVORA_WINESERVER, {"-w"}, 30s);
    // A program that does nothing: starting it is what brings the services up.
    run(PEMVORA_WINE, {"cmd", "/c", "exit"}, 60s);
    for (int n = 1; n <= 20; ++n) {
        std::error_code ec;
        const fs::path target =
            fs::read_symlink(dir_ / "dosdevices" / ("com" + std::to_string(n)), ec);
        // read_symlink follows one step only, so `device` must be the very path wine links to, not
        // another link to it.
        if (ec || target != (n == port ? device : fs::path("/dev/null"))) {
            throw std::runtime_error("wine did not map com" + std::to_string(n) +
                                     " as asked: " + (ec ? ec.message() : target.string()));
        }
    }
}

std::unique_ptr<Process> WinePrefix::start(const fs::path& program, std::vector<std::string> args,
                                           const fs::path& directory,
                                           const std::vector<std::string>& more) const {
    args.insert(args.begin(), program.string());
    return std::make_unique<Process>(PEMVORA_WINE, args, directory, environment(more));
}

namespace {

// winepath's one line of output, without its line end.
std::string firstLine(const std::string& out) {
    // With no line end, find_first_of gives npos and the whole text is kept.
    return out.substr(0, out.find_first_of("\r\n"));
}

}  // namespace

std::string WinePrefix::windowsPath(const fs::path& linuxPath) const {
    const fs::path winepath = fs::path(PEMVORA_WINE).parent_path() / "winepath";
    return firstLine(runToEnd(std::make_unique<Process>(
                                  winepath, std::vector<std::string>{"-w", linuxPath.string()},
                                  dir_, environment()),
                              60s)
                         .out);
}

Finished WinePrefix::run(const char* program, const std::vector<std::string>& args,
                         std::chrono::milliseconds timeout) const {
    return runToEnd(std::make_unique<Process>(program, args, dir_, environment()), timeout);
}

fs::path writeSteadyCapture(const fs::path& dir, int seconds) {
    // The length is given because the frame holds zero bytes, at which a plain C string would end.
    const std::string frame("\xA1\x07\x00\x10\x01\x02\x03\x04\x05\x00\x01\x02\x03\x04", 14);
    fs::path capture = dir / ("steady-" + std::to_string(seconds) + "s.bin");
    std::ofstream out(capture, std::ios::binary);
    // 2400 baud 8N1 carries 240 bytes a second: 17 frames and a bit.
    for (int i = 0; i < seconds * 240 / 14 + 1; ++i) {
        out << frame;
    }
    return capture;
}

std::unique_ptr<Process> startReplay(const Scene& scene, int port, const fs::path& capture,
                                     fs::path& device) {
    auto sim = scene.start({"sim", "--port", std::to_string(port), "--replay", capture.string()});
    const fs::path link = scene.dir() / ("COM" + std::to_string(port));
    // The link leads through /proc/<pid>/fd/<n> to the /dev/pts/<n> it is, once this sim made
    // it (a link an earlier sim left leads nowhere).
    const bool linked = waitUntil(
        [&] {
            std::error_code ec;
            // Fails while the link is missing or leads nowhere, so the wait goes on; the caller's
            // `device` is set by the try that succeeds.
            device = fs::canonical(link, ec);
            return !ec;
        },
        5s);
    if (!linked) {
        throw std::runtime_error("pemvora sim made no link " + link.string() + ": " +
                                 sim->errors());
    }
    // The caller must hold on to the process for as long as `device` is used: the pseudo-terminal
    // ends with it.
    return sim;
}

}  // namespace pemvora::e2e
