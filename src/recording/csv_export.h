#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "platform/time_zone.h"
#include "recording/log_reader.h"

namespace pemvora::recording {

// The header line of the export, without its line end.
inline constexpr const char* kCsvHeader =
    "time,voltage_V,current_A,power_W,resistance_ohm,energy_Wh,charge_Ah";

// "2024-03-15T14:30:05+08:00": ISO 8601 local time with its offset from UTC in seconds
// (whole minutes are shown; "+00:00" for UTC).
std::string isoTimestamp(const Date& date, int secondOfDay, int utcOffsetSeconds);

// Turns records into UTF-8 CSV rows (RFC 4180: comma separated, CR LF line ends; no field needs
// quotes, since the values are numbers). The values are the log's texts unchanged; "-OVLD-"
// becomes an empty field.
class CsvExport {
public:
    explicit CsvExport(const platform::TimeZone& zone) : zone_(zone) {}

    // Appends the row of `record` with its CR LF to `out`.
    void appendRow(const Record& record, std::string& out);

private:
    int offsetAt(const Record& record);

    const platform::TimeZone& zone_;
    // Offsets by quarter hour of the local clock: zones change their offset on such a boundary.
    std::unordered_map<std::int64_t, int> offsets_;
};

}  // namespace pemvora::recording
