#pragma once

#include <cstdio>
#include <functional>
#include <span>
#include <string>

#include "platform/port_facts.h"
#include "platform/port_resolution.h"
#include "platform/serial_lock.h"

namespace pemvora::tools {

// Where `pemvora ports` looks: how port numbers are resolved, where the facts of a device are
// told, and who is asking (to judge a lock's holder).
struct PortsPlaces {
    platform::PortSearch search;
    platform::PortFactPlaces facts;
    platform::LockPlace here;
};

// `pemvora ports [--json]`: the serial ports as the monitor numbers them, each with its
// device, what stands behind it (the by-id name, the USB device), whether a program holds it
// and whether this user may open it. Returns the exit code: 0, or 2 for a usage error.
int runPorts(std::span<const std::string> args, std::FILE* out, std::FILE* err,
             const std::function<PortsPlaces()>& places);

}  // namespace pemvora::tools
