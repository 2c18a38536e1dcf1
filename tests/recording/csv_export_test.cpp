/*
 * Checks the rows written for a CSV export: a timestamp with its UTC offset, then the six quantity
 * texts. A stub time zone supplies the offset and counts the calls, which shows that CsvExport
 * reuses an answer within a quarter hour. One row starts from a real log line read by readLogLine,
 * so reader and export are tested together.
 */
#include "recording/csv_export.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/gbk.h"

namespace pemvora::recording {
namespace {

// A zone of a fixed offset that counts how often it is asked.
class FixedZone final : public platform::TimeZone {
public:
    explicit FixedZone(int offset) : offset_(offset) {}
    [[nodiscard]] int utcOffsetSeconds(const platform::LocalTime& /*time*/) const override {
        ++asked;
        return offset_;
    }
    // Mutable because the overridden method is const and still has to count.
    mutable int asked = 0;

private:
    int offset_;
};

TEST(CsvExportTest, StampsTimesWithTheirDateAndOffset) {
    struct Case {
        int offset;
        const char* stamp;
    };
    const Case cases[] = {
        {8 * 3600, "2024-03-15T14:30:05+08:00"},
        {0, "2024-03-15T14:30:05+00:00"},
        {-(3 * 3600 + 1800), "2024-03-15T14:30:05-03:30"},
        {5 * 3600 + 45 * 60, "2024-03-15T14:30:05+05:45"},
    };
    for (const Case& c : cases) {
        // The sign covers hours and minutes together: -12,600 s is written -03:30.
        EXPECT_EQ(isoTimestamp({2024, 3, 15}, 52'205, c.offset), c.stamp);
    }
    EXPECT_EQ(isoTimestamp({2024, 11, 5}, 0, 3600), "2024-11-05T00:00:00+01:00");
}

TEST(CsvExportTest, CopiesTheLogsTextsAndEmptiesOverloads) {
    const std::string line =
        platform::utf8ToGbk("14时30分5秒,316.23,V,0.0012,A,-OVLD-,W,-OVLD-,R,0.1234,Wh,0.0100,Ah");
    Record record;
    ASSERT_EQ(readLogLine(line, false, record.line), LineFault::None);
    record.date = {2024, 3, 15};
    record.localSecond = localSecond(record.date, record.line.secondOfDay);
    const FixedZone zone(8 * 3600);
    CsvExport csv(zone);
    std::string out;
    csv.appendRow(record, out);
    // Texts are copied as logged, so 0.0100 keeps its zeros, and the two overloads leave empty
    // fields so that later columns stay in place.
    EXPECT_EQ(out, "2024-03-15T14:30:05+08:00,316.23,0.0012,,,0.1234,0.0100\r\n");
}

// The zone is asked once a quarter hour, not once a line: a day is 96 questions.
TEST(CsvExportTest, AsksTheZoneOncePerQuarterHour) {
    const FixedZone zone(0);
    CsvExport csv(zone);
    std::string out;
    Record record;
    record.date = {2024, 3, 15};
    for (int second = 0; second < 86'400; ++second) {
        record.line.secondOfDay = second;
        record.localSecond = localSecond(record.date, second);
        // appendRow adds to the end of the string, so it is emptied for each row and holds just
        // the last one after the loop.
        out.clear();
        csv.appendRow(record, out);
    }
    EXPECT_EQ(zone.asked, 96);
    EXPECT_EQ(out, "2024-03-15T23:59:59+00:00,,,,,,\r\n");
}

}  // namespace
}  // namespace pemvora::recording
