/*
 * Turns a port number into a device path: a link named for the number wins, and without one the
 * number counts through the sorted list of present ports. resolvePort and noSuchPortReason share
 * portLinkName and orderPresentPorts, so a refusal speaks of the same name and count that the
 * search used. Nothing is remembered between calls, so a link added or removed in between can
 * change the next answer. isInstalledLocation stands apart and judges a folder by its path first,
 * by the disk only after that.
 */
#include "platform/port_resolution.h"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <tuple>

#include "platform/number_text.h"

namespace pemvora::platform {
namespace {

namespace fs = std::filesystem;

// "ttyUSB10" -> ("ttyUSB", 10); a name without trailing digits has number -1.
struct PortName {
    std::string stem;
    long long number = -1;
    std::string full;
};

// Only the last part of the path is split, walking back from its end: /dev/ttyUSB10 stops at
// offset 6 and gives the stem ttyUSB and the digits 10.
PortName splitName(const std::string& path) {
    const std::string base = fs::path(path).filename().string();
    std::size_t digits = base.size();
    while (digits > 0 && base[digits - 1] >= '0' && base[digits - 1] <= '9') {
        --digits;
    }
    PortName name{base.substr(0, digits), -1, path};
    if (digits < base.size()) {
        // Digits too long for the number leave it at -1, since from_chars writes nothing on
        // overflow.
        std::from_chars(base.data() + digits, base.data() + base.size(), name.number);
    }
    return name;
}

// 0 for ttyUSB, 1 for ttyACM, 2 for every other kind.
int kindRank(const std::string& stem) {
    if (stem == "ttyUSB") {
        return 0;
    }
    if (stem == "ttyACM") {
        return 1;
    }
    return 2;
}

bool isPresent(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

}  // namespace

std::string portLinkName(int portNumber) {
    return "COM" + intToText(portNumber);
}

namespace {

// Whether `dir` is `root` or inside it, by whole names: /usr/bin is under /usr, /usr2 is not.
bool isUnder(const fs::path& dir, const fs::path& root) {
    std::string top = root.lexically_normal().string();
    while (top.size() > 1 && top.back() == '/') {
        top.pop_back();
    }
    const std::string inside = dir.lexically_normal().string();
    // A root of "/" already ends in its slash; with another one added, a folder such as /bin would
    // no longer match it.
    return inside == top || inside.starts_with(top == "/" ? top : top + "/");
}

}  // namespace

bool isInstalledLocation(const fs::path& dir, const fs::path& installMark) {
    if (dir.empty()) {
        return false;
    }
    if (isUnder(dir, "/usr") || isUnder(dir, "/opt")) {
        return true;
    }
    if (installMark.empty()) {
        return false;
    }
    std::error_code ec;
    return fs::is_regular_file(dir / installMark, ec);
}

std::vector<std::string> orderPresentPorts(std::vector<std::string> ports) {
    std::vector<PortName> names;
    names.reserve(ports.size());
    for (const std::string& port : ports) {
        names.push_back(splitName(port));
    }
    // The full path comes last so that equal paths end up side by side, which the removal of
    // duplicates below relies on. Among the other kinds the stem decides before the number:
    // ttyAMA1 comes before ttyS0.
    std::sort(names.begin(), names.end(), [](const PortName& a, const PortName& b) {
        return std::tuple(kindRank(a.stem), a.stem, a.number, a.full) <
               std::tuple(kindRank(b.stem), b.stem, b.number, b.full);
    });
    names.erase(std::unique(names.begin(), names.end(),
                            [](const PortName& a, const PortName& b) { return a.full == b.full; }),
                names.end());
    ports.clear();
    for (PortName& name : names) {
        ports.push_back(std::move(name.full));
    }
    return ports;
}

std::string resolvePort(int portNumber, const PortSearch& search) {
    const std::string link = portLinkName(portNumber);
    if (!search.executableDir.empty() && isPresent(search.executableDir / link)) {
        return (search.executableDir / link).string();
    }
    if (!search.userDir.empty() && isPrivateUserDirectory(search.userDir) &&
        isPresent(search.userDir / link)) {
        return (search.userDir / link).string();
    }
    const std::vector<std::string> ordered = orderPresentPorts(search.presentPorts);
    // Numbers count from 1: with ttyS0, ttyUSB1 and ttyUSB0 present, 1 gives ttyUSB0 and 3 gives
    // ttyS0. The lower bound keeps 0 from indexing before the first port.
    if (portNumber >= 1 && static_cast<std::size_t>(portNumber) <= ordered.size()) {
        return ordered[static_cast<std::size_t>(portNumber) - 1];
    }
    return {};
}

std::string noSuchPortReason(int portNumber, const PortSearch& search) {
    const std::string link = portLinkName(portNumber);
    std::string where;
    for (const fs::path& dir : {search.executableDir, search.userDir}) {
        if (!dir.empty()) {
            where += (where.empty() ? "" : " or ") + dir.string();
        }
    }
    const std::size_t present = orderPresentPorts(search.presentPorts).size();
    std::string reason = "no such device: " + link + " (no link " + link;
    if (!where.empty()) {
        reason += " in " + where;
    }
    reason += ", and " + intToText(static_cast<int>(present)) +
              (present == 1 ? " serial port is" : " serial ports are") + " present)";
    return reason;
}

}  // namespace pemvora::platform
