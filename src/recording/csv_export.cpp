#include "recording/csv_export.h"

#include <cstdlib>

namespace pemvora::recording {
namespace {

constexpr std::int64_t kZoneStepSeconds = 900;

void appendTwoDigits(std::string& out, int value) {
    out.push_back(static_cast<char>('0' + value / 10 % 10));
    out.push_back(static_cast<char>('0' + value % 10));
}

}  // namespace

std::string isoTimestamp(const Date& date, int secondOfDay, int utcOffsetSeconds) {
    std::string text = isoDate(date);
    text += 'T';
    text += timeOfDayClock(secondOfDay);
    const int minutes = std::abs(utcOffsetSeconds) / 60;
    text += utcOffsetSeconds < 0 ? '-' : '+';
    appendTwoDigits(text, minutes / 60);
    text += ':';
    appendTwoDigits(text, minutes % 60);
    return text;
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
    if (record.localSecond % kZoneStepSeconds < 0) {
        --step;
    }
    const auto known = offsets_.find(step);
    if (known != offsets_.end()) {
        return known->second;
    }
    const int second = record.line.secondOfDay;
    const platform::LocalTime time{record.date.year, record.date.month, record.date.day,
                                   second / 3600,    second / 60 % 60,  second % 60};
    const int offset = zone_.utcOffsetSeconds(time);
    offsets_.emplace(step, offset);
    return offset;
}

}  // namespace pemvora::recording
