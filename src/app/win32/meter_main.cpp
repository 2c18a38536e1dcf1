/*
 * Hands the command-line arguments to programEntry and returns its result as the exit code.
 */
#include <string>
#include <vector>

#include "platform/win32/wide_text.h"

namespace pemvora::app::win32 {
int programEntry(const std::vector<std::string>& args);
}

int main() {
    return pemvora::app::win32::programEntry(pemvora::platform::win32::commandLineArguments());
}
