/*
 * Writes records as CSV rows whose local time carries its offset from UTC. An offset is asked for
 * once per quarter hour of the local clock and then kept, so the time zone object must outlive the
 * exporter.
 */
#include "recording/csv_export.h"

#include "platform/clock.h"

namespace pemvora::recording {
namespace {

constexpr std::int64_t kZoneStepSeconds = 900;

}  // namespace

std::string isoTimestamp(const Date& date, int secondOfDay, int utcOffsetSeconds) {
    return isoDate(date) + "T" + timeOfDayClock(secondOfDay) +
           platform::isoUtcOffset(utcOffsetSeconds);
}

void CsvExport::appendRow(const Record& record, std::string& out) {
    out += isoTimestamp(record.date, record.line.secondOfDay, offsetAt(record));
    for (const std::string_view text : record.line.texts) {
        out += ',';
        if (text != platform::kOverloadText) {
            out += text;
        }
    }
    out += "\r\n";
}

int CsvExport::offsetAt(const Record& record) {
    std::int64_t step = record.localSecond / kZoneStepSeconds;
    // Division rounds towards zero, so seconds -899 to 899 would share step 0; stepping down
    // separates those before 1970.
    if (record.localSecond % kZoneStepSeconds < 0) {
        --step;
    }
    const auto known = offsets_.find(step);
    if (known != offsets_.end()) {
        return known->second;
    }
    const int second = record.line.secondOfDay;
    // Second 52205 splits into 14, 30 and 5.
    const platform::LocalTime time{record.date.year, record.date.month, record.date.day,
                                   second / 3600,    second / 60 % 60,  second % 60};
    const int offset = zone_.utcOffsetSeconds(time);
    offsets_.emplace(step, offset);
    return offset;
}

}  // namespace pemvora::recording
