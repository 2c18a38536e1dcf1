#pragma once

#include <cstdio>
#include <filesystem>
#include <span>
#include <string>

namespace pemvora::tools {

// Where `pemvora sim` may put its COM<n> link: beside the executable when that folder is
// writable, else in the user's port folder (see userPortDirectory).
struct SimPlaces {
    std::filesystem::path executableDir;  // portableDirectory(): empty for an installed copy
    std::filesystem::path userDir;
};

// The places of the running program.
SimPlaces systemSimPlaces();

// `pemvora sim --port N [--scenario NAME | --replay FILE] [--for DURATION]`: a virtual meter on
// a pseudo-terminal, linked as COM<N> so that the monitor and the tools find it as port N.
// Writes frames at 2400 baud 8N1 until --for has passed, the replay has been sent, or SIGINT,
// SIGTERM or SIGHUP arrives; then removes its link. Returns the process exit code: 0, or 2 for
// a usage error, a link that already reaches a live device, or a pseudo-terminal that cannot
// be had.
int runSim(std::span<const std::string> args, std::FILE* out, std::FILE* err,
           const SimPlaces& places = systemSimPlaces());

}  // namespace pemvora::tools
