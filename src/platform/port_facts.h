#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/serial_by_id.h"
#include "platform/serial_lock.h"

namespace pemvora::platform {

// Where the system tells what stands behind a serial device.
struct PortFactPlaces {
    std::filesystem::path stableNamesDir = kSerialByIdFolder;
    std::filesystem::path ttyClassDir = "/sys/class/tty";
    std::vector<std::string> lockFolders;  // serialLockFolders(): where QSerialPort locks
};

// The USB device of an adapter, as the kernel names it.
struct UsbIdentity {
    std::string vendorId;   // "0403", four hex digits
    std::string productId;  // "6001"
    std::string manufacturer;
    std::string product;
    std::string serial;
};

// What stands behind the serial port at `path`, learnt without opening it.
struct PortFacts {
    std::string device;      // the device `path` leads to through its links
    std::string missing;     // when `path` leads to no device: why
    std::string stableName;  // the device's by-id name ("usb-FTDI_..."), or empty
    std::optional<UsbIdentity> usb;
    std::string lockPath;            // the lock file QSerialPort would take for it
    std::optional<SerialLock> lock;  // what that file says, when there is one
    LockHolder holder = LockHolder::Ended;
    std::string accessProblem;  // empty when this user may read and write the device
};

// The facts of the port at `path`; `here` judges a lock's holder.
PortFacts portFacts(const std::string& path, const PortFactPlaces& places, const LockPlace& here);

// Whether a process holds the device now, by its lock file.
bool inUse(const PortFacts& facts);

// The refusal of a device this user may not read and write, with the way in when there is
// one: joining the group that owns it, when that group may read and write it (dialout's
// ports). A device of root's group, or one whose group may not use it, has no such way.
std::string permissionReason(const std::string& device);

}  // namespace pemvora::platform
