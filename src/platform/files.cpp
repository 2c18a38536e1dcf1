/*
 * Gives FileFault its own error category, so that the log's own failures travel in the same
 * std::error_code as the system's.
 */
#include "platform/files.h"

namespace pemvora::platform {
namespace {

class FileFaultCategory final : public std::error_category {
public:
    [[nodiscard]] const char* name() const noexcept override { return "pemvora file"; }
    [[nodiscard]] std::string message(int value) const override {
        switch (static_cast<FileFault>(value)) {
            case FileFault::NotARegularFile:
                return "not a regular file";
            case FileFault::Locked:
                return "locked by another program";
        }
        return "unknown fault";
    }
};

}  // namespace

const std::error_category& fileFaultCategory() {
    // One object for the whole process: std::error_code compares categories by address, so a
    // second instance would make equal faults differ.
    static const FileFaultCategory category;
    return category;
}

std::error_code make_error_code(FileFault fault) {
    return {static_cast<int>(fault), fileFaultCategory()};
}

}  // namespace pemvora::platform
