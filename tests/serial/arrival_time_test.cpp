// Arrival stamps: the local time of day to the millisecond, cut off, never rounded.
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "serial/link/arrival_time.h"
#include "time_zone.h"

namespace {

using namespace std::chrono;
using serial::ArrivalTime;
using serial::arrivalStamp;
using test_support::InTimeZone;

// The moment that the local clock shows as the given time of day, plus a fraction.
ArrivalTime localTime(int hour, int minute, int second, nanoseconds fraction) {
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 9;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return system_clock::from_time_t(std::mktime(&local)) + duration_cast<system_clock::duration>(fraction);
}

struct StampCase {
    const char* zone;
    ArrivalTime (*time)();
    const char* expected;
};

class ArrivalStamp : public testing::TestWithParam<StampCase> {};

TEST_P(ArrivalStamp, ShowsTheLocalTimeOfDay) {
    InTimeZone zone(GetParam().zone);
    EXPECT_EQ(arrivalStamp(GetParam().time()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Serial, ArrivalStamp, testing::Values(
    // Local, not UTC: the epoch in a zone 5:30 ahead.
    StampCase{"<+0530>-5:30", [] { return ArrivalTime{} + milliseconds(999); }, "05:30:00.999 "},
    StampCase{"UTC0", [] { return ArrivalTime{} - milliseconds(1); }, "23:59:59.999 "},
    StampCase{"UTC0", [] { return ArrivalTime{} + hours(13) + minutes(4) + seconds(5) + milliseconds(60); },
              "13:04:05.060 "},
    StampCase{"<-03>3", [] { return localTime(23, 59, 59, nanoseconds(999'999'999)); }, "23:59:59.999 "},
    StampCase{"<-03>3", [] { return localTime(0, 0, 0, nanoseconds(0)); }, "00:00:00.000 "},
    StampCase{"<-03>3", [] { return localTime(9, 8, 7, microseconds(6'999)); }, "09:08:07.006 "}));

TEST(ArrivalStamp, IsAlwaysItsFixedLength) {
    EXPECT_EQ(arrivalStamp(serial::systemArrivalClock()()).size(), serial::kArrivalStampLength);
}

}  // namespace
