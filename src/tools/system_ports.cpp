/*
 * Gathers this machine's port search, lock folders and lock place into one PortsPlaces; the ports
 * command receives the gathering function itself, not a finished result.
 */
#include "tools/system_ports.h"

#include "platform/qt/qt_serial_device.h"

namespace pemvora::tools {

PortsPlaces systemPortsPlaces() {
    PortsPlaces places;
    places.search = platform::qt::systemPortSearch();
    places.facts.lockFolders = platform::qt::systemSerialLockFolders();
    places.here = platform::thisLockPlace();
    return places;
}

int runSystemPorts(std::span<const std::string> args, std::FILE* out, std::FILE* err) {
    return runPorts(args, out, err, systemPortsPlaces);
}

}  // namespace pemvora::tools
