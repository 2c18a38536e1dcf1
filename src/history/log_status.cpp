/*
 * Treats a loss as a switch: the first lost line turns it on and fixes its start, later ones only
 * count up and refresh the reason, and a written line or a newly started file turns it off.
 */
#include "history/log_status.h"

namespace pemvora::history {

std::string LogStatus::lossText() const {
    if (!losing_) {
        return {};
    }
    return "lines lost from " + platform::dateTimeText(lossSince_) + " on: " + lossReason_;
}

void LogStatus::lineWritten(const platform::LocalTime& at, const std::string& file) {
    ++linesWritten_;
    fileInUse_ = file;
    // Tested before nothingLost clears the flag, so only a line that ends a loss moves this time.
    if (losing_) {
        writtenAgainAt_ = at;
    }
    nothingLost();
}

void LogStatus::fileStarted(const std::string& file) {
    fileInUse_ = file;
    nothingLost();
}

void LogStatus::lineLost(const platform::LocalTime& at, const std::string& reason) {
    ++linesLost_;
    if (losing_) {
        ++lossLines_;
        if (reason != lossReason_) {
            lossReason_ = reason;
            changed.notify();
        }
        return;
    }
    losing_ = true;
    lossSince_ = at;
    lossReason_ = reason;
    lossLines_ = 1;
    changed.notify();
}

void LogStatus::nothingLost() {
    if (!losing_) {
        return;
    }
    losing_ = false;
    changed.notify();
}

}  // namespace pemvora::history
