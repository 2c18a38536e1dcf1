#include "history/housekeeping.h"

#include <cstdint>
#include <memory>

#include "platform/gbk.h"
#include "platform/number_text.h"
#include "platform/readings.h"

namespace pemvora::history {
namespace {

constexpr std::int64_t kSecondsPerHour = 3600;
// Readings stay on screen while the last good frame is at most this many seconds old.
constexpr std::int64_t kStaleAfterSeconds = 2;

void judgeReadings(const HousekeepingControls& controls, const platform::LocalTime& now,
                   WatchdogGlobals& globals) {
    const std::string stamp = controls.串口数据更新时间.text();
    const bool recent = readingsFresh(stamp, now);
    if (!recent) {
        platform::showZeroReadings(controls);
    }
    const bool newFrame = !globals.staleStamp || stamp != *globals.staleStamp;
    globals.readingsFresh = recent && newFrame;
    if (globals.readingsFresh) {
        globals.staleStamp.reset();
    } else if (!recent) {
        globals.staleStamp = stamp;
    }
}

std::string dataLine(const HousekeepingControls& controls, const platform::LocalTime& now) {
    return platform::timeOfDayText(now) + "," + controls.电压显示框.text() + ",V," +
           controls.电流显示框.text() + ",A," + controls.功率显示框.text() + ",W," +
           controls.电阻显示框.text() + ",R," + controls.瓦时显示框.text() + ",Wh," +
           controls.安时显示框.text() + ",Ah";
}

std::string logPath(const platform::LocalTime& date, const platform::Files& files) {
    return files.logDirectory() + platform::kPathSeparator + dailyLogName(date);
}

std::string writeFailure(const std::string& name, const platform::FileResult& result) {
    std::string reason = "cannot write " + name + ": " + platform::fileErrorText(result.error);
    if (result.cutBackError) {
        reason += "; the part written stays in the file, since it cannot be cut back: " +
                  platform::fileErrorText(result.cutBackError);
    }
    return reason;
}

// Writes the tick's line, or the header of a file it starts; tells `status` how it went.
void appendLine(const HousekeepingControls& controls, const platform::LocalTime& now,
                platform::Files& files, LogStatus& status) {
    const std::string name = dailyLogName(now);
    const std::string path = logPath(now, files);
    std::error_code openError;
    if (files.exists(path)) {
        const std::unique_ptr<platform::AppendFile> file = files.openForAppend(path, openError);
        if (!file) {
            status.lineLost(now, "cannot open " + name + ": " + platform::fileErrorText(openError));
            return;
        }
        // An empty file (created by a tick whose open then failed) gets its header first; a
        // data line never goes in without one.
        platform::FileResult result;
        if (file->isEmpty()) {
            result = file->writeLine(platform::utf8ToGbk(kLogHeader));
        }
        if (result) {
            result = file->writeLine(platform::utf8ToGbk(dataLine(controls, now)));
        }
        file->close();
        if (result) {
            status.lineWritten(now, path);
        } else {
            status.lineLost(now, writeFailure(name, result));
        }
        return;
    }
    // The file this run was writing is gone (removed, or its folder moved away): starting it
    // again costs this tick's line, as does a start while lines are lost already.
    const bool folderGone = !files.logDirectory().empty() && !files.exists(files.logDirectory());
    const bool startedAgain = status.losing() || status.fileInUse() == path;
    if (const platform::FileResult created = files.createEmpty(path); !created) {
        status.lineLost(now,
                        "cannot create " + name + ": " + platform::fileErrorText(created.error));
        return;
    }
    const std::unique_ptr<platform::AppendFile> file = files.openForAppend(path, openError);
    if (!file) {
        status.lineLost(now, "cannot open " + name + ": " + platform::fileErrorText(openError));
        return;
    }
    platform::FileResult result;
    if (file->isEmpty()) {
        result = file->writeLine(platform::utf8ToGbk(kLogHeader));
    }
    file->close();
    if (!result) {
        status.lineLost(now, writeFailure(name, result));
    } else if (!startedAgain) {
        status.fileStarted(path);  // the first tick of a file owes no data line
    } else if (folderGone) {
        status.lineLost(now, "the log folder " + files.logDirectory() +
                                 " was gone: made again, with a new " + name);
    } else {
        status.lineLost(now, name + " was gone: started again, with its header");
    }
}

}  // namespace

bool readingsFresh(std::string_view dataStamp, const platform::LocalTime& now) {
    const std::int64_t nowStamp = std::int64_t{now.minute} * 60 + now.second;
    const std::int64_t stamp = platform::textToInt(dataStamp);
    // The stamp carries no hour, so the age is only known modulo an hour: 0 to 3599 seconds.
    std::int64_t age = (nowStamp - stamp) % kSecondsPerHour;
    if (age < 0) {
        age += kSecondsPerHour;
    }
    return age <= kStaleAfterSeconds;
}

std::string dailyLogName(const platform::LocalTime& date) {
    return "QUMA" + platform::intToText(date.year) + platform::intToText(date.month) +
           platform::intToText(date.day) + ".csv";
}

std::string dailyLogPath(const platform::Clock& clock, const platform::Files& files) {
    return logPath(clock.now(), files);
}

void forgetReadings(const platform::EditBox& dataStamp, WatchdogGlobals& watchdog) {
    watchdog.readingsFresh = false;
    watchdog.staleStamp = dataStamp.text();
}

void housekeepingTick(const HousekeepingControls& controls, WatchdogGlobals& watchdog,
                      const platform::Clock& clock, platform::Files& files, LogStatus& status) {
    // One reading of the clock for the whole tick, so that the watchdog, the file's date and
    // the line's time of day agree even when the tick straddles midnight.
    const platform::LocalTime now = clock.now();
    judgeReadings(controls, now, watchdog);
    if (controls.记录数据选择框.checked() != 1) {
        status.nothingLost();
        return;
    }
    appendLine(controls, now, files, status);
}

}  // namespace pemvora::history
