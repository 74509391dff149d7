/*
 * Exercises DateTime, a tick count from the start of year 1 paired with a kind, and the TimeSpan
 * that subtraction gives. Equality and subtraction look at the ticks alone, while conversions use
 * the kind to decide which clock a reading belongs to. Construction and arithmetic throw outside
 * years 1 to 9999, but zone conversions clamp at the ends. Tests that depend on the machine's zone
 * create a TimeZoneScope before converting and keep it alive until they end.
 */
#include "core/errors/SystemExceptions.hpp"
#include "core/utils/DateTime.hpp"
#include "TimeZoneScope.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quillhaven::QuillCore;
using namespace Quillhaven::QuillCore::Utils;
using UtilsTests::TimeZoneScope;

TEST(DateTimeTest, ComponentsRoundTripThroughTicksAcrossTheCalendar)
{
    struct Case {
        int year, month, day, hour, minute, second, millisecond;
    };
    // The rows sit at the edges of the calendar: its first and last day, leap days in the century
    // years 1600 and 2000, and both sides of 1970. 02:30 on 2024-03-31 is skipped by Central
    // European clocks, yet must be taken as it stands, since zone rules do not apply to a Utc
    // reading.
    const std::vector<Case> cases = {
        {1, 1, 1, 0, 0, 0, 0},        {1600, 2, 29, 12, 30, 15, 250}, {1969, 12, 31, 23, 59, 59, 999},
        {1970, 1, 1, 0, 0, 0, 0},     {2000, 2, 29, 6, 7, 8, 9},      {2023, 12, 31, 23, 59, 59, 0},
        {2024, 3, 31, 2, 30, 0, 0},   {9999, 12, 31, 23, 59, 59, 999},
    };
    for (const Case& c : cases) {
        DateTime value(c.year, c.month, c.day, c.hour, c.minute, c.second, c.millisecond, DateTimeKind::Utc);
        SCOPED_TRACE(value.ToPreciseString());
        DateTime back(value.Ticks(), DateTimeKind::Utc);
        EXPECT_EQ(back.Year(), c.year);
        EXPECT_EQ(back.Month(), c.month);
        EXPECT_EQ(back.Day(), c.day);
        EXPECT_EQ(back.Hour(), c.hour);
        EXPECT_EQ(back.Minute(), c.minute);
        EXPECT_EQ(back.Second(), c.second);
        EXPECT_EQ(back.Millisecond(), c.millisecond);
        EXPECT_EQ(back.Kind(), DateTimeKind::Utc);
    }
    EXPECT_EQ(DateTime(1970, 1, 1).Ticks(), DateTime::UnixEpochTicks);
    EXPECT_EQ(DateTime(1601, 1, 1).Ticks(), DateTime::FileTimeEpochTicks);
    // The constructor goes no finer than a millisecond, so 9'999 ticks remain between 23:59:59.999
    // and the last tick of the range.
    EXPECT_EQ(DateTime(9999, 12, 31, 23, 59, 59, 999).Ticks() + 9'999, DateTime::MaxTicks);
    EXPECT_EQ(DateTime(2024, 5, 17).DayOfWeek(), 5); // a Friday
    // Days count from 1 and 2024 is a leap year, so its last day is 366.
    EXPECT_EQ(DateTime(2024, 12, 31).DayOfYear(), 366);
}

TEST(DateTimeTest, RefusesReadingsThatDoNotExist)
{
    EXPECT_THROW(DateTime(2023, 2, 29), ArgumentOutOfRangeException);
    // 1900 is divisible by 100 but not by 400, so it has no 29 February, unlike 1600 and 2000
    // above.
    EXPECT_THROW(DateTime(1900, 2, 29), ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime(2024, 13, 1), ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime(0, 1, 1), ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime(2024, 1, 1, 24, 0, 0), ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime(-1), ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime(DateTime::MaxTicks + 1), ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime::MaxValue().AddTicks(1), ArgumentOutOfRangeException);
    EXPECT_THROW(DateTime::MinValue() - TimeSpan(1), ArgumentOutOfRangeException);
}

TEST(DateTimeTest, TextFormRoundTripsAndParserRefusesEverythingElse)
{
    DateTime value(2024, 3, 7, 18, 5, 9, 123, DateTimeKind::Local);
    EXPECT_EQ(value.ToString(), "2024-03-07 18:05:09");
    EXPECT_EQ(value.ToPreciseString(), "2024-03-07 18:05:09.1230000");
    EXPECT_EQ(DateTime::Parse(value.ToPreciseString(), DateTimeKind::Local).Ticks(), value.Ticks());
    DateTime whole = DateTime::Parse(value.ToString(), DateTimeKind::Local);
    // ToString drops the fraction, so a value read back from it lies 123 ms earlier. Only
    // ToPreciseString keeps every tick.
    EXPECT_EQ(whole.Ticks(), value.Ticks() - 123 * TimeSpan::TicksPerMillisecond);
    EXPECT_EQ(whole.Kind(), DateTimeKind::Local);
    // The digits after the dot are a decimal fraction of a second, not a count: .5 is 5'000'000
    // ticks. The date is the start of the range, so nothing else adds to the result.
    EXPECT_EQ(DateTime::Parse("0001-01-01 00:00:00.5").Ticks(), 5'000'000);

    // The texts cover missing parts, a wrong separator or layout, a one-digit month, days and
    // times that do not exist, outer spaces, a dot without digits, and eight fraction digits where
    // a tick has room for seven. TryParse and Parse must agree on each one, the first by returning
    // no value and the second by throwing.
    for (const char* bad : {"", "2024-03-07", "2024-03-07T18:05:09", "2024-3-07 18:05:09", "2024-02-30 00:00:00",
                            "2024-03-07 24:00:00", "2024-03-07 18:60:00", " 2024-03-07 18:05:09",
                            "2024-03-07 18:05:09 ", "2024-03-07 18:05:09.", "2024-03-07 18:05:09.12345678",
                            "0000-01-01 00:00:00", "03/07/2024 18:05:09"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(DateTime::TryParse(bad).has_value());
        EXPECT_THROW(DateTime::Parse(bad), FormatException);
    }
}

TEST(DateTimeTest, ArithmeticAndComparisonIgnoreTheKind)
{
    DateTime local(2024, 1, 31, 10, 0, 0, DateTimeKind::Local);
    DateTime utc(2024, 1, 31, 10, 0, 0, DateTimeKind::Utc);
    EXPECT_EQ(local, utc);
    EXPECT_EQ((local - utc).Ticks(), 0);
    // A month step keeps the day if it can and otherwise takes the last day of the target month:
    // 31 January becomes 29 February, and two months back becomes 30 November.
    EXPECT_EQ(local.AddMonths(1).ToString(), "2024-02-29 10:00:00");
    EXPECT_EQ(local.AddMonths(-2).ToString(), "2023-11-30 10:00:00");
    EXPECT_EQ(DateTime(2024, 2, 29).AddYears(1).ToString(), "2025-02-28 00:00:00");
    // Fractions of a day count: 1.5 days is 36 hours, from 10:00 on 31 January to 22:00 on 1
    // February.
    EXPECT_EQ(local.AddDays(1.5).ToString(), "2024-02-01 22:00:00");
    EXPECT_EQ(local.AddMonths(1).Kind(), DateTimeKind::Local);
    TimeSpan span = DateTime(2024, 1, 2, 13, 0, 0) - DateTime(2024, 1, 1, 0, 0, 0);
    // The span is 37 hours. Days and Hours split it into 1 and 13, TotalHours gives the whole, and
    // negating it turns the sign of the parts as well.
    EXPECT_EQ(span.Days(), 1);
    EXPECT_EQ(span.Hours(), 13);
    EXPECT_DOUBLE_EQ(span.TotalHours(), 37.0);
    EXPECT_EQ((-span).Hours(), -13);
    EXPECT_THROW(TimeSpan::FromSeconds(1e300), ArgumentOutOfRangeException);
}

TEST(DateTimeTest, ConvertsBetweenLocalAndUtcWithTheZoneRules)
{
    TimeZoneScope zone(UtilsTests::CentralEurope);
    struct Case {
        DateTime utc;
        const char* local;
    };
    // The spring switch comes at 01:00 UTC, so one second moves the local clock from 01:59:59 to
    // 03:00:00. None of these local readings falls in the hour that repeats in autumn, so each has
    // a single UTC instant to return to.
    const std::vector<Case> cases = {
        {DateTime(2024, 1, 15, 12, 0, 0, DateTimeKind::Utc), "2024-01-15 13:00:00"}, // winter, +1
        {DateTime(2024, 7, 15, 12, 0, 0, DateTimeKind::Utc), "2024-07-15 14:00:00"}, // summer, +2
        {DateTime(2024, 3, 31, 0, 59, 59, DateTimeKind::Utc), "2024-03-31 01:59:59"}, // just before the switch
        {DateTime(2024, 3, 31, 1, 0, 0, DateTimeKind::Utc), "2024-03-31 03:00:00"},   // just after it
        {DateTime(1950, 1, 15, 0, 0, 0, DateTimeKind::Utc), "1950-01-15 01:00:00"},   // before 1970
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.local);
        DateTime local = c.utc.ToLocalTime();
        EXPECT_EQ(local.ToString(), c.local);
        EXPECT_EQ(local.Kind(), DateTimeKind::Local);
        DateTime back = local.ToUniversalTime();
        EXPECT_EQ(back.Ticks(), c.utc.Ticks());
        EXPECT_EQ(back.Kind(), DateTimeKind::Utc);
    }
    DateTime fractional = DateTime(2024, 7, 15, 12, 0, 0, 250, DateTimeKind::Utc);
    // The 250 ms must come back unchanged, so a conversion that works in whole seconds has to
    // carry the fraction across.
    EXPECT_EQ(fractional.ToLocalTime().ToUniversalTime().Ticks(), fractional.Ticks());
    // Unspecified readings are treated as local, conversions to the same kind change nothing.
    DateTime unspecified(2024, 1, 15, 13, 0, 0);
    EXPECT_EQ(unspecified.ToUniversalTime().ToString(), "2024-01-15 12:00:00");
    EXPECT_EQ(cases[0].utc.ToUniversalTime().Ticks(), cases[0].utc.Ticks());
    // The ends of the range clamp instead of failing.
    EXPECT_EQ(DateTime::MaxValue().ToLocalTime().Ticks(), DateTime::MaxTicks);
    // The zone is ahead of UTC, so the check above would pass the top of the range and this one
    // would fall below tick 0.
    EXPECT_EQ(DateTime(0, DateTimeKind::Local).ToUniversalTime().Ticks(), 0);
}

TEST(DateTimeTest, ReadsTheSameInstantOnAFixedOffsetClock)
{
    TimeZoneScope zone(UtilsTests::NewYork);
    TimeSpan plusThree(3, 0, 0);
    DateTime utc(2024, 7, 1, 20, 30, 0, DateTimeKind::Utc);
    // The offset is added to the UTC instant, 20:30 + 3 hours, without regard to the local zone.
    // The result is Unspecified, so passing it to ToUniversalTime would wrongly take it for a
    // local reading.
    DateTime moscow = utc.ToFixedOffset(plusThree);
    EXPECT_EQ(moscow.ToString(), "2024-07-01 23:30:00");
    EXPECT_EQ(moscow.Kind(), DateTimeKind::Unspecified);
    // New York is at -4 in July, so its 16:30 is the same instant.
    DateTime local(2024, 7, 1, 16, 30, 0, DateTimeKind::Local);
    EXPECT_EQ(local.ToFixedOffset(plusThree).ToString(), "2024-07-01 23:30:00");
    DateTime winter(2024, 1, 1, 16, 30, 0, DateTimeKind::Local);
    // New York is at -5 in January: 16:30 is 21:30 UTC, and three hours more cross midnight into
    // the next day.
    EXPECT_EQ(winter.ToFixedOffset(plusThree).ToString(), "2024-01-02 00:30:00");
}

TEST(DateTimeTest, FileTimesCountFrom1601InUtc)
{
    TimeZoneScope zone(UtilsTests::Moscow);
    DateTime utc(2024, 5, 17, 9, 0, 0, DateTimeKind::Utc);
    std::int64_t fileTime = utc.ToFileTimeUtc();
    // File times use the same tick as DateTime and differ only in their origin, so the conversion
    // is one subtraction.
    EXPECT_EQ(fileTime, utc.Ticks() - DateTime::FileTimeEpochTicks);
    EXPECT_EQ(DateTime::FromFileTimeUtc(fileTime).Ticks(), utc.Ticks());
    DateTime local = DateTime::FromFileTime(fileTime);
    EXPECT_EQ(local.ToString(), "2024-05-17 12:00:00");
    EXPECT_EQ(local.Kind(), DateTimeKind::Local);
    // A Local reading is taken back to UTC before it is counted, so 12:00 in Moscow gives the
    // count of 09:00 UTC again.
    EXPECT_EQ(local.ToFileTimeUtc(), fileTime);
    EXPECT_EQ(DateTime::FromFileTimeUtc(0).ToString(), "1601-01-01 00:00:00");
    EXPECT_THROW(DateTime::FromFileTimeUtc(-1), ArgumentOutOfRangeException);
    // The day before the origin would need a negative count, which is refused in this direction as
    // well.
    EXPECT_THROW(DateTime(1600, 12, 31, DateTimeKind::Utc).ToFileTimeUtc(), ArgumentOutOfRangeException);
}

TEST(DateTimeTest, ClockReadingsAgreeWithEachOther)
{
    TimeZoneScope zone(UtilsTests::Moscow);
    DateTime utc = DateTime::UtcNow();
    DateTime local = DateTime::Now();
    EXPECT_EQ(utc.Kind(), DateTimeKind::Utc);
    EXPECT_EQ(local.Kind(), DateTimeKind::Local);
    // Subtraction ignores the kind, which is why two readings of nearly the same instant differ by
    // the zone offset. The tolerance of 0.01 hours is 36 seconds.
    TimeSpan offset = local - utc;
    // Three hours ahead, give or take the moment between the two readings.
    EXPECT_NEAR(offset.TotalHours(), 3.0, 0.01);
}
