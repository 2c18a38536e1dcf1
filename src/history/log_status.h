#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/notifier.h"

namespace pemvora::history {

// What became of the daily log's lines in this run: how many were written and lost, and while
// lines are being lost, since when and why. The housekeeping tick keeps it; the window and the
// headless logger read it. A loss lasts from the first line lost to the next tick that writes a
// data line, or that finds the record box unticked.
class LogStatus {
public:
    LogStatus() = default;
    LogStatus(const LogStatus&) = delete;
    LogStatus& operator=(const LogStatus&) = delete;

    // Data lines written and lost since the start of the run.
    [[nodiscard]] std::int64_t linesWritten() const { return linesWritten_; }
    [[nodiscard]] std::int64_t linesLost() const { return linesLost_; }

    // True while lines are lost: the last tick that was due to write lost its line.
    [[nodiscard]] bool losing() const { return losing_; }
    // Of the loss going on, or the last one: the tick of its first lost line, why the latest
    // line was lost ("cannot open QUMA2024315.csv: is a directory"), and how many it lost.
    [[nodiscard]] const platform::LocalTime& lossSince() const { return lossSince_; }
    [[nodiscard]] const std::string& lossReason() const { return lossReason_; }
    [[nodiscard]] std::int64_t lossLines() const { return lossLines_; }
    // The tick of the data line that ended the last loss: the first line in the file after it.
    [[nodiscard]] const platform::LocalTime& writtenAgainAt() const { return writtenAgainAt_; }
    // The daily log this run last wrote into (a data line or a header); empty before.
    [[nodiscard]] const std::string& fileInUse() const { return fileInUse_; }

    // One sentence for the user while lines are lost, the same in the window's tooltip and on
    // pemvora log's standard error: "lines lost from 2024-03-15 14:30:05 on: cannot open
    // QUMA2024315.csv: is a directory". Empty otherwise.
    [[nodiscard]] std::string lossText() const;

    // What the housekeeping tick reports: the data line of tick `at` went into `file`, or was
    // lost; a new file was started with its header only, no data line being due yet (by
    // design, the first tick of a recording or of a date); the tick was not due to write (the
    // record box unticked), which ends a loss without a line.
    void lineWritten(const platform::LocalTime& at, const std::string& file);
    void lineLost(const platform::LocalTime& at, const std::string& reason);
    void fileStarted(const std::string& file);
    void nothingLost();

    // Raised when losing() turns, and when the reason of a loss going on changes.
    platform::Notifier changed;

private:
    std::int64_t linesWritten_ = 0;
    std::int64_t linesLost_ = 0;
    bool losing_ = false;
    platform::LocalTime lossSince_;
    std::string lossReason_;
    std::int64_t lossLines_ = 0;
    platform::LocalTime writtenAgainAt_;
    std::string fileInUse_;
};

}  // namespace pemvora::history
