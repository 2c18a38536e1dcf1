#include "tools/core_application.h"

namespace pemvora::tools {

std::unique_ptr<QCoreApplication> coreApplicationUnlessRunning() {
    if (QCoreApplication::instance() != nullptr) {
        return nullptr;
    }
    // QCoreApplication keeps a reference to argc and reads argv for its whole life.
    static int argc = 1;
    static char name[] = "pemvora";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QCoreApplication>(argc, argv);
}

}  // namespace pemvora::tools
