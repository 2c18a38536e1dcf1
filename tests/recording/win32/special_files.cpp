/*
 * Gives just the device NUL; no file is made, so the path goes unused.
 */
#include "special_files.h"

namespace pemvora::recording {

std::vector<std::string> notRegularFiles(const std::string& /*fifoPath*/) {
    return {"NUL"};
}

}  // namespace pemvora::recording
