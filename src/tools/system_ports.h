#pragma once

#include "tools/ports_command.h"

namespace pemvora::tools {

// This machine's ports as the monitor finds them: its COM<n> links, the serial ports Qt lists,
// QSerialPort's lock folders.
PortsPlaces systemPortsPlaces();

// `pemvora ports` on this machine.
int runSystemPorts(std::span<const std::string> args, std::FILE* out, std::FILE* err);

}  // namespace pemvora::tools
