#pragma once

#include <filesystem>
#include <string>

namespace pemvora::platform {

// Where udev names each serial adapter after its maker, model and serial number, a name that
// stays the same whatever port or order it is plugged in.
inline const std::filesystem::path kSerialByIdFolder = "/dev/serial/by-id";

// The by-id name of `device` ("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"): its own file
// name when it is a link in `folder`, else the name of the link there that leads to the same
// device (the first by name, should there be two, so that every run picks the same); empty
// when it has none, and when `folder` is empty. A USB adapter's by-id name is made of its maker
// and serial number: it outlives a replug that gives the adapter another ttyUSB number.
std::string serialByIdName(const std::filesystem::path& device,
                           const std::filesystem::path& folder = kSerialByIdFolder);

}  // namespace pemvora::platform
