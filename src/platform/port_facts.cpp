#include "platform/port_facts.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>

#include "platform/number_text.h"
#include "platform/serial_by_id.h"

namespace pemvora::platform {
namespace {

namespace fs = std::filesystem;

// How far above a tty's device the USB device may lie: the tty, the usb-serial port, the
// interface, the device.
constexpr int kUsbSearchDepth = 4;

// The first line of a small file of the kernel's, or empty.
std::string firstLine(const fs::path& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    return line;
}

// The USB device above the tty `name` in the kernel's device tree.
std::optional<UsbIdentity> usbIdentityOf(const std::string& name, const fs::path& ttyClassDir) {
    std::error_code ec;
    fs::path at = fs::canonical(ttyClassDir / name / "device", ec);
    for (int depth = 0; !ec && depth < kUsbSearchDepth && !at.empty(); ++depth) {
        if (fs::exists(at / "idVendor", ec)) {
            return UsbIdentity{firstLine(at / "idVendor"), firstLine(at / "idProduct"),
                               firstLine(at / "manufacturer"), firstLine(at / "product"),
                               firstLine(at / "serial")};
        }
        at = at.parent_path();
    }
    return std::nullopt;
}

// The name of group `gid`, or its number when it has no name.
std::string groupName(gid_t gid) {
    std::vector<char> buffer(4096);
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        return found->gr_name;
    }
    return intToText(static_cast<std::int64_t>(gid));
}

}  // namespace

std::string permissionReason(const std::string& device) {
    struct stat info {};
    constexpr mode_t kGroupReadWrite = S_IRGRP | S_IWGRP;
    if (::stat(device.c_str(), &info) != 0 || info.st_gid == 0 ||
        (info.st_mode & kGroupReadWrite) != kGroupReadWrite) {
        return "permission denied: " + device;
    }
    const std::string group = groupName(info.st_gid);
    return "permission denied: " + device + " (add yourself to the group " + group +
           " that owns the device, e.g. 'sudo usermod -aG " + group +
           " $USER', then log out and in again)";
}

PortFacts portFacts(const std::string& path, const PortFactPlaces& places, const LockPlace& here) {
    PortFacts facts;
    std::error_code ec;
    const fs::path device = fs::canonical(path, ec);
    if (ec) {
        facts.missing = ec == std::errc::permission_denied ? "may not be followed" : "not there";
        return facts;
    }
    facts.device = device.string();
    if (!places.stableNamesDir.empty()) {
        facts.stableName = serialByIdName(facts.device, places.stableNamesDir);
    }
    facts.usb = usbIdentityOf(device.filename().string(), places.ttyClassDir);
    facts.lockPath = serialLockPath(facts.device, places.lockFolders);
    if (!facts.lockPath.empty()) {
        facts.lock = readSerialLock(facts.lockPath);
    }
    if (facts.lock) {
        facts.holder = lockHolder(*facts.lock, here);
        // A holder that runs a rebuilt program, or one seen through a pid namespace, still
        // holds its file.
        if (facts.holder == LockHolder::Ended && serialLockHeld(facts.lockPath)) {
            facts.holder = LockHolder::Running;
        }
    }
    if (::access(facts.device.c_str(), R_OK | W_OK) != 0) {
        facts.accessProblem =
            errno == EACCES ? permissionReason(facts.device) : "cannot be opened: " + facts.device;
    }
    return facts;
}

bool inUse(const PortFacts& facts) {
    return facts.lock && facts.holder != LockHolder::Ended;
}

}  // namespace pemvora::platform
