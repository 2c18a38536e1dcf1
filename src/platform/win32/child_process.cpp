#include "platform/child_process.h"

#include "platform/number_text.h"

namespace pemvora::platform {

std::string ChildExit::text() const {
    if (signalled) {
        return "was ended by signal " + intToText(code);
    }
    return "exited with status " + intToText(code);
}

// The Windows build runs no alarm program yet: each start fails, and the logger says why.
std::unique_ptr<ChildProcess> startChild(const ChildCommand& /*command*/, std::string& error) {
    error = "this Windows build does not run programs yet";
    return nullptr;
}

}  // namespace pemvora::platform
