/*
 * Keeps the local time as one count of milliseconds, so that moving on is a single addition and
 * midnights, month ends and leap days come out of the calendar conversion. Setting packs a
 * calendar time into the count and reading unpacks it; the UTC offset is only passed along and
 * never shifts the count.
 */
#include "platform/testing/fake_clock.h"

#include <chrono>

namespace pemvora::testing {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

}  // namespace

FakeClock::FakeClock(const platform::LocalTime& start) {
    set(start);
}

void FakeClock::set(const platform::LocalTime& time) {
    using namespace std::chrono;
    const sys_days date = year{time.year} / month{static_cast<unsigned>(time.month)} /
                          day{static_cast<unsigned>(time.day)};
    const std::int64_t days = date.time_since_epoch().count();
    // 1970-01-02 00:00:01 gives 1 * 86'400'000 + 1000 = 86'401'000.
    msSinceEpoch_ =
        days * kMsPerDay + ((time.hour * 60LL + time.minute) * 60LL + time.second) * 1000LL;
}

void FakeClock::advanceMs(std::int64_t ms) {
    msSinceEpoch_ += ms;
}

platform::LocalTime FakeClock::now() const {
    using namespace std::chrono;
    std::int64_t days = msSinceEpoch_ / kMsPerDay;
    std::int64_t msOfDay = msSinceEpoch_ % kMsPerDay;
    // Division rounds towards zero, so a time before 1970 borrows a day: -1 gives day 0 and -1 ms,
    // which become day -1 and 86'399'999 ms, or 1969-12-31 23:59:59.
    if (msOfDay < 0) {
        msOfDay += kMsPerDay;
        --days;
    }
    const year_month_day date{sys_days{std::chrono::days{days}}};
    const auto secondsOfDay = static_cast<int>(msOfDay / 1000);
    return platform::LocalTime{static_cast<int>(date.year()),
                               static_cast<int>(static_cast<unsigned>(date.month())),
                               static_cast<int>(static_cast<unsigned>(date.day())),
                               secondsOfDay / 3600,
                               secondsOfDay / 60 % 60,
                               secondsOfDay % 60,
                               utcOffsetSeconds_};
}

}  // namespace pemvora::testing
