#pragma once

#include <filesystem>

namespace pemvora::platform::win32 {

// The user's Documents folder (the known folder FOLDERID_Documents, wherever the user moved
// it); empty when Windows does not say.
std::filesystem::path documentsDirectory();

}  // namespace pemvora::platform::win32
