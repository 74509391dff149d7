#pragma once

#include "core/utils/TimeSpan.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Quillhaven::QuillCore::Utils {

/// What a date-time's clock reading refers to. Conversions treat Unspecified as local time.
enum class DateTimeKind { Unspecified = 0, Utc = 1, Local = 2 };

/// A clock reading: 100 ns ticks since 0001-01-01 00:00:00 plus the kind of clock. Arithmetic and comparison
/// look at the ticks only, never at the kind, so a local and a UTC value with the same reading compare equal.
/// Zone rules come from the C library; a change of TZ is picked up by the next conversion.
class DateTime {
public:
    static constexpr std::int64_t MaxTicks = 3'155'378'975'999'999'999; // 9999-12-31 23:59:59.9999999
    static constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;
    static constexpr std::int64_t FileTimeEpochTicks = 504'911'232'000'000'000; // 1601-01-01

    constexpr DateTime() = default;
    /// Ticks outside 0..MaxTicks raise an argument-out-of-range error.
    explicit DateTime(std::int64_t ticks, DateTimeKind kind = DateTimeKind::Unspecified);
    /// Out-of-range components (month 13, 30 February, hour 24, ...) raise an argument-out-of-range error.
    DateTime(int year, int month, int day, DateTimeKind kind = DateTimeKind::Unspecified);
    DateTime(int year, int month, int day, int hour, int minute, int second,
             DateTimeKind kind = DateTimeKind::Unspecified);
    DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
             DateTimeKind kind = DateTimeKind::Unspecified);

    /// The wall clock, as a local reading. Together with UtcNow the only functions that read the clock.
    static DateTime Now();
    static DateTime UtcNow();

    static DateTime MinValue() { return DateTime(); }
    static DateTime MaxValue() { return DateTime(MaxTicks); }
    /// 1970-01-01 00:00:00, kind UTC.
    static DateTime UnixEpoch() { return DateTime(UnixEpochTicks, DateTimeKind::Utc); }
    static DateTime SpecifyKind(DateTime value, DateTimeKind kind) { return DateTime(value._ticks, kind); }

    /// File times count 100 ns from 1601-01-01 00:00:00 UTC. FromFileTime gives the local reading.
    static DateTime FromFileTimeUtc(std::int64_t fileTime);
    static DateTime FromFileTime(std::int64_t fileTime);
    /// Local and unspecified values are converted to UTC first; dates before 1601 raise an
    /// argument-out-of-range error.
    std::int64_t ToFileTimeUtc() const;

    std::int64_t Ticks() const { return _ticks; }
    DateTimeKind Kind() const { return _kind; }
    int Year() const;
    int Month() const;
    int Day() const;
    int Hour() const { return static_cast<int>(_ticks / TimeSpan::TicksPerHour % 24); }
    int Minute() const { return static_cast<int>(_ticks / TimeSpan::TicksPerMinute % 60); }
    int Second() const { return static_cast<int>(_ticks / TimeSpan::TicksPerSecond % 60); }
    int Millisecond() const { return static_cast<int>(_ticks / TimeSpan::TicksPerMillisecond % 1000); }
    /// 0 is Sunday.
    int DayOfWeek() const { return static_cast<int>((_ticks / TimeSpan::TicksPerDay + 1) % 7); }
    int DayOfYear() const;
    /// Midnight of the same day, same kind.
    DateTime Date() const;
    TimeSpan TimeOfDay() const { return TimeSpan(_ticks % TimeSpan::TicksPerDay); }

    /// Readings outside the representable range are clamped to MinValue / MaxValue.
    DateTime ToUniversalTime() const;
    DateTime ToLocalTime() const;
    /// The reading of the same instant on a clock running at UTC + utcOffset (no daylight saving time);
    /// kind Unspecified. A UTC value is shifted by the offset; local and unspecified values are first read
    /// as local times and converted to UTC.
    DateTime ToFixedOffset(TimeSpan utcOffset) const;

    /// The Add family raises an argument-out-of-range error when the result leaves the range. AddMonths
    /// and AddYears keep the day unless the target month is shorter, then take its last day.
    DateTime Add(TimeSpan value) const { return AddTicks(value.Ticks()); }
    DateTime AddTicks(std::int64_t ticks) const;
    DateTime AddMilliseconds(double value) const;
    DateTime AddSeconds(double value) const;
    DateTime AddMinutes(double value) const;
    DateTime AddHours(double value) const;
    DateTime AddDays(double value) const;
    DateTime AddMonths(int months) const;
    DateTime AddYears(int years) const;

    static bool IsLeapYear(int year);
    /// Raises an argument-out-of-range error for a month outside 1..12.
    static int DaysInMonth(int year, int month);

    /// "yyyy-MM-dd HH:mm:ss" (24-hour clock, whole seconds), e.g. "2024-03-07 18:05:09".
    std::string ToString() const;
    /// "yyyy-MM-dd HH:mm:ss.fffffff": every tick of the reading.
    std::string ToPreciseString() const;
    /// Reads what ToString or ToPreciseString write (a fraction of 1 to 7 digits); nothing else, no
    /// surrounding white space. Failure: format error naming the text.
    static DateTime Parse(std::string_view text, DateTimeKind kind = DateTimeKind::Unspecified);
    static std::optional<DateTime> TryParse(std::string_view text, DateTimeKind kind = DateTimeKind::Unspecified);

    DateTime operator+(TimeSpan value) const { return AddTicks(value.Ticks()); }
    DateTime operator-(TimeSpan value) const;
    TimeSpan operator-(const DateTime& other) const { return TimeSpan(_ticks - other._ticks); }
    bool operator==(const DateTime& other) const { return _ticks == other._ticks; }
    auto operator<=>(const DateTime& other) const { return _ticks <=> other._ticks; }

private:
    std::int64_t _ticks = 0;
    DateTimeKind _kind = DateTimeKind::Unspecified;
};

} // namespace Quillhaven::QuillCore::Utils
