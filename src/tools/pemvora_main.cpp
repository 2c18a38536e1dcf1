#include <string>
#include <vector>

#include "platform/file_size_limit.h"
#include "tools/pemvora_commands.h"

int main(int argc, char** argv) {
    // The daily log and a redirected output may meet a file-size limit: such a write then
    // fails, and is reported, instead of ending the process.
    pemvora::platform::ignoreFileSizeLimitSignal();
    const std::vector<std::string> args(argv + 1, argv + argc);
    return pemvora::tools::runPemvora(args, stdout, stderr);
}
