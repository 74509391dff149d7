/*
 * Pins the conversions between DateTime and Unix seconds, whole and fractional, in both
 * directions. Expected values come from calendar readings and are compared as seconds, as text or
 * as ticks from DateTime::UnixEpochTicks, with 10'000'000 ticks to the second. The zone test
 * creates its TimeZoneScope first, because its last check depends on the local zone.
 */
#include "core/errors/SystemExceptions.hpp"
#include "core/utils/DateTimeExtensions.hpp"
#include "TimeZoneScope.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

using namespace Quillhaven::QuillCore;
using namespace Quillhaven::QuillCore::Utils;

namespace {

DateTime At(int year, int month, int day, int hour, int minute, int second, int millisecond,
            DateTimeKind kind = DateTimeKind::Utc)
{
    return DateTime(year, month, day, hour, minute, second, millisecond, kind);
}

} // namespace

TEST(DateTimeExtensionsTest, UnixTimestampTruncatesTowardZero)
{
    struct Case {
        DateTime value;
        std::int64_t seconds;
        double exact;
    };
    // Times before 1970 tell truncation from flooring: 1.5 seconds before the origin is -1.5
    // exactly and -1 in whole seconds, where flooring would give -2. The last row is the earliest
    // reading a DateTime can hold.
    const std::vector<Case> cases = {
        {At(1970, 1, 1, 0, 0, 0, 0), 0, 0.0},
        {At(1970, 1, 1, 0, 0, 1, 900), 1, 1.9},
        {At(1969, 12, 31, 23, 59, 59, 500), 0, -0.5},
        {At(1969, 12, 31, 23, 59, 58, 500), -1, -1.5},
        {At(2024, 5, 17, 10, 20, 30, 0), 1'715'941'230, 1'715'941'230.0},
        {At(1, 1, 1, 0, 0, 0, 0), -62'135'596'800, -62'135'596'800.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.ToPreciseString());
        EXPECT_EQ(DateTimeExtensions::ToUnixTimestamp(c.value), c.seconds);
        EXPECT_DOUBLE_EQ(DateTimeExtensions::ToDoubleUnixTimestamp(c.value), c.exact);
    }
}

TEST(DateTimeExtensionsTest, UnixTimestampReadsTheClockWithoutZoneConversion)
{
    UtilsTests::TimeZoneScope zone(UtilsTests::Moscow);
    DateTime local = At(2024, 5, 17, 10, 20, 30, 0, DateTimeKind::Local);
    DateTime utc = At(2024, 5, 17, 10, 20, 30, 0, DateTimeKind::Utc);
    DateTime unspecified = At(2024, 5, 17, 10, 20, 30, 0, DateTimeKind::Unspecified);
    // The clock digits are counted from 1970 as they stand, so the kind makes no difference even
    // with Moscow as the local zone.
    EXPECT_EQ(DateTimeExtensions::ToUnixTimestamp(local), DateTimeExtensions::ToUnixTimestamp(utc));
    EXPECT_EQ(DateTimeExtensions::ToUnixTimestamp(unspecified), DateTimeExtensions::ToUnixTimestamp(utc));
    // The same instant read on the UTC clock is three hours less.
    EXPECT_EQ(DateTimeExtensions::ToUnixTimestamp(local.ToUniversalTime()),
              DateTimeExtensions::ToUnixTimestamp(utc) - 3 * 3600);
}

TEST(DateTimeExtensionsTest, FromUnixTimestampStartsAtTheUtcOrigin)
{
    DateTime origin = DateTimeExtensions::FromUnixTimestamp(0);
    EXPECT_EQ(origin.Ticks(), DateTime::UnixEpochTicks);
    EXPECT_EQ(origin.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(DateTimeExtensions::AsUnixTime(std::int64_t{86'400}).ToString(), "1970-01-02 00:00:00");
    EXPECT_EQ(DateTimeExtensions::FromUnixTimestamp(std::int64_t{-1}).ToString(), "1969-12-31 23:59:59");
    DateTime fractional = DateTimeExtensions::FromUnixTimestamp(1.25);
    EXPECT_EQ(fractional.Ticks(), DateTime::UnixEpochTicks + 12'500'000);
    EXPECT_EQ(fractional.Kind(), DateTimeKind::Utc);
    // -0.00000015 seconds is -1.5 ticks, and the expected -1 shows that part of a tick is cut
    // toward zero.
    EXPECT_EQ(DateTimeExtensions::FromUnixTimestamp(-0.00000015).Ticks(), DateTime::UnixEpochTicks - 1);

    for (std::int64_t seconds : {std::int64_t{0}, std::int64_t{1'715'941'230}, std::int64_t{-86'401}}) {
        EXPECT_EQ(DateTimeExtensions::ToUnixTimestamp(DateTimeExtensions::FromUnixTimestamp(seconds)), seconds);
    }
}

TEST(DateTimeExtensionsTest, SecondsOutsideTheCalendarAreRefused)
{
    // The accepted range runs from the first second of year 1 to the last second of year 9999,
    // both included, as the two checks at the end show. A double with no usable tick count, such
    // as 1e300 or NaN, is refused too.
    EXPECT_THROW(DateTimeExtensions::FromUnixTimestamp(std::int64_t{300'000'000'000}), ArgumentOutOfRangeException);
    EXPECT_THROW(DateTimeExtensions::FromUnixTimestamp(std::int64_t{-62'135'596'801}), ArgumentOutOfRangeException);
    EXPECT_THROW(DateTimeExtensions::FromUnixTimestamp(1e300), ArgumentOutOfRangeException);
    EXPECT_THROW(DateTimeExtensions::FromUnixTimestamp(std::nan("")), ArgumentOutOfRangeException);
    EXPECT_NO_THROW(DateTimeExtensions::FromUnixTimestamp(std::int64_t{-62'135'596'800}));
    EXPECT_NO_THROW(DateTimeExtensions::FromUnixTimestamp(std::int64_t{253'402'300'799}));
}
