#include "platform/serial_by_id.h"

namespace pemvora::platform {

// Windows names no adapter by maker and serial number in a folder: none has such a name.
std::string serialByIdName(const std::filesystem::path& /*device*/,
                           const std::filesystem::path& /*folder*/) {
    return {};
}

}  // namespace pemvora::platform
