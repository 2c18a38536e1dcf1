#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pemvora::platform {

// Where port numbers are looked up. A link (or device) named COM<n> in one of the two folders
// attaches port n by hand: that is how a virtual meter or a chosen adapter is found. Without
// one, n counts through the serial ports the system lists.
struct PortSearch {
    std::filesystem::path executableDir;        // empty: not searched
    std::filesystem::path userDir;              // userPortDirectory(); empty: not searched
    std::vector<std::string> presentPorts;      // device paths the system lists, in any order
    std::filesystem::path stableNamesDir = {};  // /dev/serial/by-id; empty: not searched
};

// "COM<n>": the name of the link that attaches port n.
std::string portLinkName(int portNumber);

// The folder of the running executable; empty when unknown.
std::filesystem::path executableDirectory();

// Whether `dir` is where an installed program lives: under /usr or /opt, or a folder that the
// installation's mark stands beside (`installMark`, a file's path relative to `dir`, such as
// "../share/pemvora/installed": what `cmake --install` lays into the prefix, wherever it
// installs). Such a folder is the system's or the installation's: no log or link goes there,
// whoever runs the program, root or the owner of the prefix (who may write into it) included.
bool isInstalledLocation(const std::filesystem::path& dir,
                         const std::filesystem::path& installMark);

// The executable's folder when this is a copy of its own (built, copied or unpacked into a
// user's folder), which keeps its daily logs and COM<n> links beside itself; empty for an
// installed copy and when unknown. Installed is, on Linux, isInstalledLocation with the mark
// that the installation lays into share/pemvora; on Windows, a folder under Program Files (either
// of its known folders), whoever runs the program, an administrator who may write there included.
std::filesystem::path portableDirectory();

// $XDG_RUNTIME_DIR/pemvora, or /tmp/pemvora-<uid> without XDG_RUNTIME_DIR. Not created here.
// Windows has none (empty): there the port number is the device.
std::filesystem::path userPortDirectory();

// Whether `dir` is fit to hold links that steer this user's ports: it exists, is a directory
// owned by this user, and nobody else may write into it. Otherwise anyone could point our
// port at a device of their choice.
bool isPrivateUserDirectory(const std::filesystem::path& dir);

// The present ports in counting order: USB adapters first (ttyUSB* by number, then ttyACM* by
// number), then the others by name, numbers compared as numbers (ttyS2 before ttyS10).
std::vector<std::string> orderPresentPorts(std::vector<std::string> ports);

// What port n reaches: executableDir/COM<n> if present (even a link that points nowhere, so
// that an unplugged adapter's link fails loudly instead of opening some other port), then
// userDir/COM<n> when userDir is private, then the n-th of the ordered present ports. The empty
// text when nothing is there. (On Windows the serial device opens \\.\COM<n> itself.)
std::string resolvePort(int portNumber, const PortSearch& search);

// Why port n reaches nothing, naming what was looked for, for a user to read.
std::string noSuchPortReason(int portNumber, const PortSearch& search);

}  // namespace pemvora::platform
