#include "history/housekeeping.h"

#include <cstdint>
#include <memory>

#include "platform/gbk.h"
#include "platform/number_text.h"

namespace pemvora::history {
namespace {

constexpr std::int64_t kSecondsPerHour = 3600;
// Readings stay on screen while the last byte is at most this many seconds old.
constexpr std::int64_t kStaleAfterSeconds = 2;

void watchdog(const HousekeepingControls& controls, const platform::LocalTime& now) {
    const std::int64_t nowStamp = std::int64_t{now.minute} * 60 + now.second;
    const std::int64_t stamp = platform::textToInt(controls.串口数据更新时间.text());
    // The stamp carries no hour, so the age is only known modulo an hour: 0 to 3599 seconds.
    std::int64_t age = (nowStamp - stamp) % kSecondsPerHour;
    if (age < 0) {
        age += kSecondsPerHour;
    }
    if (age <= kStaleAfterSeconds) {
        return;
    }
    controls.电压显示框.setText("0");
    controls.电流显示框.setText("0");
    controls.功率显示框.setText("0");
    controls.电阻显示框.setText("0");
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

void appendLine(const HousekeepingControls& controls, const platform::LocalTime& now,
                platform::Files& files) {
    const std::string path = logPath(now, files);
    if (files.exists(path)) {
        const std::unique_ptr<platform::AppendFile> file = files.openForAppend(path);
        if (!file) {
            return;
        }
        // An empty file (created by a tick whose open then failed) gets its header first; a
        // data line never goes in without one.
        if (!file->isEmpty() || file->writeLine(platform::utf8ToGbk(kLogHeader))) {
            file->writeLine(platform::utf8ToGbk(dataLine(controls, now)));
        }
        file->close();
        return;
    }
    if (!files.createEmpty(path)) {
        return;
    }
    const std::unique_ptr<platform::AppendFile> file = files.openForAppend(path);
    if (!file) {
        return;
    }
    if (file->isEmpty()) {
        file->writeLine(platform::utf8ToGbk(kLogHeader));
    }
    file->close();
}

}  // namespace

std::string dailyLogName(const platform::LocalTime& date) {
    return "QUMA" + platform::intToText(date.year) + platform::intToText(date.month) +
           platform::intToText(date.day) + ".csv";
}

std::string dailyLogPath(const platform::Clock& clock, const platform::Files& files) {
    return logPath(clock.now(), files);
}

void housekeepingTick(const HousekeepingControls& controls, const platform::Clock& clock,
                      platform::Files& files) {
    // One reading of the clock for the whole tick, so that the watchdog, the file's date and
    // the line's time of day agree even when the tick straddles midnight.
    const platform::LocalTime now = clock.now();
    watchdog(controls, now);
    if (controls.记录数据选择框.checked() != 1) {
        return;
    }
    appendLine(controls, now, files);
}

}  // namespace pemvora::history
