#include "tools/sim_command.h"

#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/command_line.h"
#include "platform/port_resolution.h"
#include "platform/stop_signals.h"
#include "platform/terminal_line.h"
#include "platform/text_ops.h"
#include "tools/meter_scenario.h"

namespace pemvora::tools {

using platform::CommandLine;
using platform::kHelpOptions;
using platform::parseInt;
using platform::takeDuration;

namespace {

// The ports of the window's list, which every command opens by number.
constexpr int kFirstPort = 1;
constexpr int kLastPort = 20;
// Longer than any bench session; keeps the end time within the clock's range.
constexpr double kMaxSeconds = 1e8;

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: pemvora sim -p N [--scenario NAME | --replay FILE] [--for DURATION]\n"
    "\n"
    "A virtual meter. Opens a pseudo-terminal, links it as COM<N> beside the pemvora\n"
    "executable (or in $XDG_RUNTIME_DIR/pemvora when that folder is not writable or is an\n"
    "installed program's, under /usr, /opt or the install prefix), so that the monitor and\n"
    "the tools find it as port N, and sends meter frames at the real line rate of 2400 baud\n"
    "8N1 (4.17 ms a byte, at most 17 frames a second).\n"
    "\n"
    "scenarios:\n"
    "  steady     12.345 V and 1.234 A (the default)\n"
    "  ramp       0 to 30 V over each minute, into 10 ohm\n"
    "  noise      valid frames among line noise, cut frames and bad digit bytes\n"
    "  silence    ten seconds of frames, then nothing\n"
    "  overload   316.23 V and 316.23 A for ten seconds, then 5 V and no current, repeated\n"
    "  garbled    four seconds of frames, then only noise and frames that never decode\n"
    "  discharge  a cell under a 0.5 A load: 3.3 V falling 50 mV a second to 2.5 V, held\n"
    "\n"
    "  -p, --port N      the port number the link is found as (1 to 20)\n"
    "  --scenario NAME   one of the scenarios above\n"
    "  --replay FILE     send a captured raw stream once instead\n"
    "  --for DURATION    end after that long; otherwise run until Ctrl-C: a number of\n"
    "                    seconds (10, 2.5) or numbers with the units h, min and s, largest\n"
    "                    first: 10s, 10min, 2h, 1h30min\n";
constexpr const char* kUsageEnd =
    "\n"
    "The link is removed at the end. A link left by a killed run is replaced; one that\n"
    "reaches a live device is refused (exit 2).\n";

struct Options {
    int port = 0;
    Scenario scenario = Scenario::Steady;
    std::string scenarioName = "steady";
    std::optional<std::string> replay;
    std::optional<double> seconds;
};

// The command line of `pemvora sim`, filling `options`.
CommandLine commandLine(Options& options, bool& haveScenario) {
    CommandLine line("pemvora sim", std::string(kUsage) + kHelpOptions + kUsageEnd);
    line.option("port", 'p',
                [&options](const std::string& value) -> std::string {
                    if (!parseInt(value, options.port) || options.port < kFirstPort ||
                        options.port > kLastPort) {
                        return "--port needs a port number from 1 to 20, not " +
                               platform::quotedValue(value);
                    }
                    return {};
                })
        .option("scenario", 0,
                [&options, &haveScenario](const std::string& value) -> std::string {
                    const std::optional<Scenario> scenario = scenarioNamed(value);
                    if (!scenario) {
                        return "unknown scenario " + platform::quotedValue(value);
                    }
                    options.scenario = *scenario;
                    options.scenarioName = value;
                    haveScenario = true;
                    return {};
                })
        .option("replay", 0,
                [&options](const std::string& value) -> std::string {
                    options.replay = value;
                    return {};
                })
        .option("for", 0,
                [&options](const std::string& value) -> std::string {
                    double seconds = 0;
                    std::string problem = takeDuration("--for", value, 0, kMaxSeconds, seconds);
                    if (problem.empty()) {
                        options.seconds = seconds;
                    }
                    return problem;
                })
        .check([&options, &haveScenario]() -> std::string {
            if (options.port == 0) {
                return "--port is required";
            }
            if (haveScenario && options.replay) {
                return "--scenario and --replay exclude each other";
            }
            return {};
        });
    return line;
}

// The folder for the link: beside the executable when writable, else the user's port folder.
// Returns the empty text, or why neither will do.
std::string linkFolder(const SimPlaces& places, fs::path& folder) {
    if (!places.executableDir.empty() && ::access(places.executableDir.c_str(), W_OK) == 0) {
        folder = places.executableDir;
        return {};
    }
    if (places.userDir.empty()) {
        return "no folder to put the link in";
    }
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(places.userDir, ec))) {
        fs::create_directories(places.userDir.parent_path(), ec);
        fs::create_directory(places.userDir, ec);
        fs::permissions(places.userDir, fs::perms::owner_all, ec);
    }
    if (!platform::isPrivateUserDirectory(places.userDir)) {
        return places.userDir.string() + " is not a private folder of this user";
    }
    folder = places.userDir;
    return {};
}

// What the COM<n> link points at. On Linux it is this process's own descriptor of the slave
// end, which leads to the pseudo-terminal while the simulator lives and to nothing once it is
// gone, even when it was killed: a stale link can then never reach a terminal that some other
// program opened later under the same number.
std::string linkTarget(const platform::PseudoTerminal& line) {
#ifdef __linux__
    return "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(line.slaveDescriptor());
#else
    return line.slavePath();
#endif
}

enum class LinkOutcome { Placed, Refused, Failed };

// Links `link` to `device`, replacing a link that points nowhere. `message` says what happened
// when it is not placed.
LinkOutcome placeLink(const fs::path& link, const std::string& device, std::string& message) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(link, ec);
    if (fs::exists(status)) {
        if (!fs::is_symlink(status)) {
            message = link.string() + " exists and is not a link; remove it or pick another port";
            return LinkOutcome::Refused;
        }
        if (fs::exists(link, ec)) {
            const fs::path target = fs::canonical(link, ec);
            message = link.string() + " already reaches " + target.string() +
                      ", a device that is there (is another 'pemvora sim' running?); stop it, "
                      "or remove the link, or pick another port";
            return LinkOutcome::Refused;
        }
    }
    // Make the new link aside and move it over, so that a reader never finds the name missing.
    const fs::path fresh = link.string() + ".new-" + std::to_string(::getpid());
    fs::remove(fresh, ec);
    fs::create_symlink(device, fresh, ec);
    if (!ec) {
        fs::rename(fresh, link, ec);
    }
    if (ec) {
        fs::remove(fresh, ec);
        message = "cannot make the link " + link.string() + ": " + ec.message();
        return LinkOutcome::Failed;
    }
    return LinkOutcome::Placed;
}

// Removes `link` if it still leads to `device`: a later run may have taken the name over.
void removeLink(const fs::path& link, const std::string& device) {
    std::error_code ec;
    if (fs::read_symlink(link, ec) == fs::path(device) && !ec) {
        fs::remove(link, ec);
    }
}

// Sends pieces one byte at a time at line rate until `endNs` or a stop signal; `next` gives
// the piece that starts at the elapsed time, or nothing when the stream has ended.
template <class Next>
void stream(platform::PseudoTerminal& line, std::optional<std::int64_t> endNs, Next next) {
    const std::int64_t startNs = platform::monotonicNs();
    std::int64_t dueNs = startNs;
    for (std::uint64_t index = 0;; ++index) {
        const std::optional<MeterPiece> piece = next((dueNs - startNs) / 1'000'000, index);
        if (!piece) {
            return;
        }
        for (const std::uint8_t byte : piece->bytes) {
            if ((endNs && dueNs >= *endNs) || !platform::sleepUntil(dueNs)) {
                return;
            }
            line.write(std::span<const std::uint8_t>(&byte, 1));
            dueNs += lineTimeNs(1);
        }
        dueNs += piece->pauseMs * 1'000'000;
        if (endNs && dueNs >= *endNs) {
            platform::sleepUntil(*endNs);
            return;
        }
        // A quiet piece is waited out here, where a stop signal is heard too.
        if (piece->bytes.empty() && !platform::sleepUntil(dueNs)) {
            return;
        }
    }
}

}  // namespace

SimPlaces systemSimPlaces() {
    return SimPlaces{platform::portableDirectory(), platform::userPortDirectory()};
}

int runSim(std::span<const std::string> args, std::FILE* out, std::FILE* err,
           const SimPlaces& places) {
    Options options;
    bool haveScenario = false;
    if (const std::optional<int> status =
            commandLine(options, haveScenario).parse(args, out, err)) {
        return *status;
    }
    std::vector<std::uint8_t> replay;
    if (options.replay) {
        std::ifstream file(*options.replay, std::ios::binary);
        if (!file) {
            std::fprintf(err, "pemvora sim: cannot open %s: %s\n", options.replay->c_str(),
                         std::strerror(errno));
            return 2;
        }
        replay.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    fs::path folder;
    if (const std::string problem = linkFolder(places, folder); !problem.empty()) {
        std::fprintf(err, "pemvora sim: %s\n", problem.c_str());
        return 2;
    }
    platform::PseudoTerminal line;
    if (const std::string problem = line.open(); !problem.empty()) {
        std::fprintf(err, "pemvora sim: %s\n", problem.c_str());
        return 2;
    }
    const std::string device = line.slavePath();
    const std::string target = linkTarget(line);
    const fs::path link = folder / platform::portLinkName(options.port);
    // Catch the stop signals before the link exists, so that no signal can end the run between
    // placing the link and removing it.
    platform::clearStopRequest();
    platform::catchStopSignals();
    std::string message;
    switch (placeLink(link, target, message)) {
        case LinkOutcome::Placed:
            break;
        case LinkOutcome::Refused:
            std::fprintf(err, "pemvora sim: refused: %s\n", message.c_str());
            return 2;
        case LinkOutcome::Failed:
            std::fprintf(err, "pemvora sim: %s\n", message.c_str());
            return 2;
    }

    std::fprintf(out, "pemvora sim: meter on %s\n", device.c_str());
    std::fprintf(out, "pemvora sim: port %d is the link %s\n", options.port, link.c_str());
    std::fprintf(out, "pemvora sim: sending %s at 2400 baud 8N1\n",
                 options.replay ? options.replay->c_str() : options.scenarioName.c_str());
    std::fflush(out);

    std::optional<std::int64_t> endNs;
    if (options.seconds) {
        endNs = platform::monotonicNs() + static_cast<std::int64_t>(*options.seconds * 1e9);
    }
    if (options.replay) {
        constexpr std::size_t kChunk = 14;
        stream(line, endNs, [&](std::int64_t /*elapsedMs*/, std::uint64_t index) {
            const std::size_t from = index * kChunk;
            if (from >= replay.size()) {
                return std::optional<MeterPiece>();
            }
            const std::size_t to = std::min(replay.size(), from + kChunk);
            return std::optional<MeterPiece>(MeterPiece{
                std::vector<std::uint8_t>(replay.begin() + static_cast<std::ptrdiff_t>(from),
                                          replay.begin() + static_cast<std::ptrdiff_t>(to)),
                {},
                0});
        });
        // Let the last bytes drain to a reader before the line goes away.
        platform::sleepUntil(platform::monotonicNs() + 100'000'000);
    } else {
        stream(line, endNs, [&](std::int64_t elapsedMs, std::uint64_t index) {
            return std::optional<MeterPiece>(scenarioPiece(options.scenario, elapsedMs, index));
        });
    }

    removeLink(link, target);
    line.close();
    std::fprintf(out, "pemvora sim: stopped; %s removed\n", link.c_str());
    std::fflush(out);
    return 0;
}

}  // namespace pemvora::tools
