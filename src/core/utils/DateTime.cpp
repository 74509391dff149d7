/*
 * Implements date-time values as a count of 100 ns ticks, with calendar fields worked out from
 * that count on demand. Dates pass through a day number relative to 1970-01-01, which
 * DaysFromCivil and CivilFromDays convert in both directions. Zone conversions split a reading
 * into whole seconds for the C library and the ticks left over. Clock readings and zone
 * conversions clamp to the valid range, while component constructors and the Add methods raise an
 * error instead. Parsing checks the shape first and the values second, so that TryParse can report
 * bad text without raising.
 */
#include "core/utils/DateTime.hpp"

#include "core/errors/Exception.hpp"
#include "core/errors/SystemExceptions.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <limits>

namespace Quillhaven::QuillCore::Utils {

namespace {

constexpr std::int64_t TicksPerDay = TimeSpan::TicksPerDay;
constexpr std::int64_t TicksPerSecond = TimeSpan::TicksPerSecond;
// Days from 0001-01-01 to 1970-01-01 in the proleptic Gregorian calendar.
constexpr std::int64_t UnixEpochDays = 719'162;

[[noreturn]] void OutOfRange(const char* parameter, const std::string& message)
{
    Raise(ArgumentOutOfRangeException(parameter, message));
}

struct CivilDate {
    int year;
    int month;
    int day;
};

// Days since 1970-01-01 of a proleptic Gregorian date (era-based, exact for every representable year).
std::int64_t DaysFromCivil(int year, int month, int day)
{
    // Years are counted from March, which puts the leap day at the very end; January and February
    // thus belong to the year before.
    std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    // Division truncates toward zero, so negative years are shifted by 399 to round down to the
    // 400-year era that contains them.
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    std::int64_t yoe = y - era * 400;
    std::int64_t mp = (month + 9) % 12;
    // March is month 0 here, and (153 * mp + 2) / 5 gives the days before a month: 0 for March, 31
    // for April, 306 for January.
    std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era has 146,097 days. For 1970-01-01 the era is 4 and doe is 135,080, so 584,388 +
    // 135,080 - 719,468 = 0.
    return era * 146'097 + doe - 719'468;
}

// Reverses DaysFromCivil using the same March-based year, so the constants of the two functions
// must stay in step.
CivilDate CivilFromDays(std::int64_t days)
{
    days += 719'468;
    std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
    std::int64_t doe = days - era * 146'097;
    // The corrections take out the leap days before dividing by 365, which keeps the last day of a
    // leap year from spilling into the next one. Day 0 has doe 135,080 and gives 134,991 / 365 =
    // 369, that is, year 1969 counted from March.
    std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

// Rounds down for a positive divisor, where plain division would round negative values up: -1 by
// 86,400 gives -1, not 0. Moments before 1970 depend on this.
std::int64_t FloorDiv(std::int64_t value, std::int64_t divisor)
{
    std::int64_t q = value / divisor;
    return (value % divisor != 0 && value < 0) ? q - 1 : q;
}

// Keeps a shifted reading constructible, since the DateTime constructor raises for ticks outside
// 0..MaxTicks.
std::int64_t Clamp(std::int64_t ticks)
{
    if (ticks < 0) {
        return 0;
    }
    return ticks > DateTime::MaxTicks ? DateTime::MaxTicks : ticks;
}

// Re-reads the zone rules when TZ changed since the last look. A plain tzset() on every call would stat
// the zone file each time, which is most of the cost of a clock reading.
void RefreshZone()
{
    static bool known = false;
    static std::string lastZone;
    static bool lastSet = false;
    const char* zone = std::getenv("TZ");
    bool set = zone != nullptr;
    // The set flag is tested before the text is compared, because zone is null when TZ is not set.
    if (!known || set != lastSet || (set && lastZone != zone)) {
        tzset();
        known = true;
        lastSet = set;
        lastZone = set ? zone : "";
    }
}

// The zone's UTC offset in seconds at the given UTC instant (seconds since the Unix epoch).
std::int64_t LocalOffsetAtUtc(std::int64_t utcSeconds)
{
    // localtime_r need not look at TZ again by itself, so changed rules must be loaded first.
    RefreshZone();
    std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) {
        return 0;
    }
    return local.tm_gmtoff;
}

// The UTC instant (seconds since the Unix epoch) that the zone shows as the given local wall-clock
// seconds; mktime settles daylight-saving ambiguities and gaps by the C library's rules.
std::int64_t LocalWallToUtc(std::int64_t localSeconds)
{
    std::int64_t days = FloorDiv(localSeconds, 86'400);
    std::int64_t secondsOfDay = localSeconds - days * 86'400;
    CivilDate date = CivilFromDays(days);
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0.
    parts.tm_year = date.year - 1900;
    parts.tm_mon = date.month - 1;
    parts.tm_mday = date.day;
    parts.tm_hour = static_cast<int>(secondsOfDay / 3600);
    parts.tm_min = static_cast<int>(secondsOfDay / 60 % 60);
    parts.tm_sec = static_cast<int>(secondsOfDay % 60);
    // A negative value asks mktime to work out whether daylight-saving time applies.
    parts.tm_isdst = -1;
    // A result of -1 can mean failure or the valid instant one second before the epoch. On success
    // mktime fills in the weekday, so a weekday still at -1 proves failure.
    parts.tm_wday = -1;
    std::time_t t = std::mktime(&parts);
    if (t == static_cast<std::time_t>(-1) && parts.tm_wday == -1) {
        // The C library cannot place this reading; fall back to the offset at the same reading taken as UTC.
        return localSeconds - LocalOffsetAtUtc(localSeconds);
    }
    return static_cast<std::int64_t>(t);
}

std::int64_t TicksFromParts(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    if (year < 1 || year > 9999) {
        OutOfRange("year", fmt::format("Year {} is outside 1..9999", year));
    }
    if (month < 1 || month > 12) {
        OutOfRange("month", fmt::format("Month {} is outside 1..12", month));
    }
    // DaysInMonth needs a month already known to be valid, so this check must follow the one
    // above.
    if (day < 1 || day > DateTime::DaysInMonth(year, month)) {
        OutOfRange("day", fmt::format("Day {} does not exist in {:04}-{:02}", day, year, month));
    }
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        OutOfRange("hour", fmt::format("Time {:02}:{:02}:{:02} is not a time of day", hour, minute, second));
    }
    if (millisecond < 0 || millisecond > 999) {
        OutOfRange("millisecond", fmt::format("Millisecond {} is outside 0..999", millisecond));
    }
    // DaysFromCivil counts from 1970 and ticks from year 1, hence the added days: 1970-01-01 gives
    // 0 + 719,162.
    std::int64_t days = DaysFromCivil(year, month, day) + UnixEpochDays;
    return days * TicksPerDay + hour * TimeSpan::TicksPerHour + minute * TimeSpan::TicksPerMinute
           + second * TicksPerSecond + millisecond * TimeSpan::TicksPerMillisecond;
}

std::int64_t TicksFromScaled(double value, double ticksPerUnit, const char* parameter)
{
    double ticks = std::trunc(value * ticksPerUnit);
    // 2^63 is exactly representable; anything at or beyond it does not fit a tick count.
    constexpr double limit = 9'223'372'036'854'775'808.0;
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // The cast below would be undefined for a value that does not fit.
    if (!(ticks > -limit && ticks < limit)) {
        OutOfRange(parameter, fmt::format("{} is outside the range of a tick count", value));
    }
    return static_cast<std::int64_t>(ticks);
}

CivilDate DateOf(std::int64_t ticks) { return CivilFromDays(ticks / TicksPerDay - UnixEpochDays); }

// Reads exactly count digits. On failure neither pos nor value changes.
bool ReadDigits(std::string_view text, std::size_t& pos, std::size_t count, int& value)
{
    if (pos + count > text.size()) {
        return false;
    }
    int result = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char c = text[pos + i];
        if (c < '0' || c > '9') {
            return false;
        }
        result = result * 10 + (c - '0');
    }
    value = result;
    pos += count;
    return true;
}

bool Expect(std::string_view text, std::size_t& pos, char c)
{
    if (pos >= text.size() || text[pos] != c) {
        return false;
    }
    ++pos;
    return true;
}

} // namespace

TimeSpan TimeSpan::FromDays(double days) { return TimeSpan(TicksFromScaled(days, TicksPerDay, "days")); }
TimeSpan TimeSpan::FromHours(double hours) { return TimeSpan(TicksFromScaled(hours, TicksPerHour, "hours")); }
TimeSpan TimeSpan::FromMinutes(double minutes)
{
    return TimeSpan(TicksFromScaled(minutes, TicksPerMinute, "minutes"));
}
TimeSpan TimeSpan::FromSeconds(double seconds)
{
    return TimeSpan(TicksFromScaled(seconds, TicksPerSecond, "seconds"));
}
TimeSpan TimeSpan::FromMilliseconds(double milliseconds)
{
    return TimeSpan(TicksFromScaled(milliseconds, TicksPerMillisecond, "milliseconds"));
}

// The range check sits here because raw ticks can be anything; the constructors from components
// are checked by TicksFromParts instead.
DateTime::DateTime(std::int64_t ticks, DateTimeKind kind) : _ticks(ticks), _kind(kind)
{
    if (ticks < 0 || ticks > MaxTicks) {
        OutOfRange("ticks", fmt::format("Ticks {} are outside the range of a date-time", ticks));
    }
}

DateTime::DateTime(int year, int month, int day, DateTimeKind kind)
    : _ticks(TicksFromParts(year, month, day, 0, 0, 0, 0)), _kind(kind)
{
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, DateTimeKind kind)
    : _ticks(TicksFromParts(year, month, day, hour, minute, second, 0)), _kind(kind)
{
}

DateTime::DateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                   DateTimeKind kind)
    : _ticks(TicksFromParts(year, month, day, hour, minute, second, millisecond)), _kind(kind)
{
}

DateTime DateTime::UtcNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::int64_t ticks = UnixEpochTicks + static_cast<std::int64_t>(now.tv_sec) * TicksPerSecond
                         + static_cast<std::int64_t>(now.tv_nsec) / 100;
    return DateTime(Clamp(ticks), DateTimeKind::Utc);
}

DateTime DateTime::Now() { return UtcNow().ToLocalTime(); }

DateTime DateTime::FromFileTimeUtc(std::int64_t fileTime)
{
    // The limit is moved to the file-time side, so the addition below can neither overflow nor
    // pass MaxTicks.
    if (fileTime < 0 || fileTime > MaxTicks - FileTimeEpochTicks) {
        OutOfRange("fileTime", fmt::format("File time {} is outside the range of a date-time", fileTime));
    }
    return DateTime(fileTime + FileTimeEpochTicks, DateTimeKind::Utc);
}

DateTime DateTime::FromFileTime(std::int64_t fileTime) { return FromFileTimeUtc(fileTime).ToLocalTime(); }

std::int64_t DateTime::ToFileTimeUtc() const
{
    std::int64_t utc = _kind == DateTimeKind::Utc ? _ticks : ToUniversalTime()._ticks;
    if (utc < FileTimeEpochTicks) {
        OutOfRange("this", "Date-times before 1601-01-01 00:00:00 UTC have no file time");
    }
    return utc - FileTimeEpochTicks;
}

int DateTime::Year() const { return DateOf(_ticks).year; }
int DateTime::Month() const { return DateOf(_ticks).month; }
int DateTime::Day() const { return DateOf(_ticks).day; }

int DateTime::DayOfYear() const
{
    CivilDate date = DateOf(_ticks);
    // Counts from 1 January and adds one, so 2024-03-01 is day 61.
    return static_cast<int>(DaysFromCivil(date.year, date.month, date.day) - DaysFromCivil(date.year, 1, 1)) + 1;
}

DateTime DateTime::Date() const { return DateTime(_ticks - _ticks % TicksPerDay, _kind); }

DateTime DateTime::ToLocalTime() const
{
    // Only a Local value is returned unchanged; an Unspecified reading is shifted here just as a
    // UTC one is.
    if (_kind == DateTimeKind::Local) {
        return *this;
    }
    // Rounding down puts a moment before 1970 into the second that contains it.
    std::int64_t utcSeconds = FloorDiv(_ticks - UnixEpochTicks, TicksPerSecond);
    std::int64_t offset = LocalOffsetAtUtc(utcSeconds);
    return DateTime(Clamp(_ticks + offset * TicksPerSecond), DateTimeKind::Local);
}

DateTime DateTime::ToUniversalTime() const
{
    if (_kind == DateTimeKind::Utc) {
        return *this;
    }
    std::int64_t sinceEpoch = _ticks - UnixEpochTicks;
    std::int64_t localSeconds = FloorDiv(sinceEpoch, TicksPerSecond);
    // The C library works in whole seconds, so the rest is set aside and added back afterwards.
    // One tick before the epoch splits into second -1 and 9,999,999 ticks.
    std::int64_t fraction = sinceEpoch - localSeconds * TicksPerSecond;
    std::int64_t utcSeconds = LocalWallToUtc(localSeconds);
    std::int64_t ticks = UnixEpochTicks + utcSeconds * TicksPerSecond + fraction;
    return DateTime(Clamp(ticks), DateTimeKind::Utc);
}

DateTime DateTime::ToFixedOffset(TimeSpan utcOffset) const
{
    std::int64_t utc = _kind == DateTimeKind::Utc ? _ticks : ToUniversalTime()._ticks;
    return DateTime(Clamp(utc + utcOffset.Ticks()), DateTimeKind::Unspecified);
}

DateTime DateTime::AddTicks(std::int64_t ticks) const
{
    // Compares the step with the room left on each side, so the sum is never formed when it would
    // overflow. Negating _ticks is fine because it is not negative.
    if ((ticks > 0 && ticks > MaxTicks - _ticks) || (ticks < 0 && ticks < -_ticks)) {
        OutOfRange("value", "The added or subtracted value results in an unrepresentable date-time");
    }
    return DateTime(_ticks + ticks, _kind);
}

DateTime DateTime::operator-(TimeSpan value) const
{
    // The smallest 64-bit value has no positive counterpart, so negating it below would overflow.
    if (value.Ticks() == std::numeric_limits<std::int64_t>::min()) {
        OutOfRange("value", "The added or subtracted value results in an unrepresentable date-time");
    }
    return AddTicks(-value.Ticks());
}

DateTime DateTime::AddMilliseconds(double value) const
{
    return AddTicks(TicksFromScaled(value, TimeSpan::TicksPerMillisecond, "value"));
}
DateTime DateTime::AddSeconds(double value) const { return AddTicks(TicksFromScaled(value, TicksPerSecond, "value")); }
DateTime DateTime::AddMinutes(double value) const
{
    return AddTicks(TicksFromScaled(value, TimeSpan::TicksPerMinute, "value"));
}
DateTime DateTime::AddHours(double value) const
{
    return AddTicks(TicksFromScaled(value, TimeSpan::TicksPerHour, "value"));
}
DateTime DateTime::AddDays(double value) const { return AddTicks(TicksFromScaled(value, TicksPerDay, "value")); }

DateTime DateTime::AddMonths(int months) const
{
    // Any move between two valid dates is shorter than 120,000 months, so this refuses only
    // hopeless values early.
    if (months < -120'000 || months > 120'000) {
        OutOfRange("months", fmt::format("{} months leave the range of a date-time", months));
    }
    CivilDate date = DateOf(_ticks);
    // Counts months from year 0, so a carry across years needs no special case: January 2024 minus
    // one month is 24,287, which splits into year 2023 and month 12.
    std::int64_t index = static_cast<std::int64_t>(date.year) * 12 + (date.month - 1) + months;
    std::int64_t year = FloorDiv(index, 12);
    int month = static_cast<int>(index - year * 12) + 1;
    if (year < 1 || year > 9999) {
        OutOfRange("months", fmt::format("{} months leave the range of a date-time", months));
    }
    // 2024-01-31 plus one month becomes 2024-02-29.
    int day = std::min(date.day, DaysInMonth(static_cast<int>(year), month));
    std::int64_t days = DaysFromCivil(static_cast<int>(year), month, day) + UnixEpochDays;
    return DateTime(days * TicksPerDay + _ticks % TicksPerDay, _kind);
}

DateTime DateTime::AddYears(int years) const
{
    if (years < -10'000 || years > 10'000) {
        OutOfRange("years", fmt::format("{} years leave the range of a date-time", years));
    }
    // Going through months also settles leap days: 2024-02-29 plus one year is 2025-02-28.
    return AddMonths(years * 12);
}

bool DateTime::IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DateTime::DaysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        OutOfRange("month", fmt::format("Month {} is outside 1..12", month));
    }
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

std::string DateTime::ToString() const
{
    CivilDate date = DateOf(_ticks);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", date.year, date.month, date.day, Hour(), Minute(),
                       Second());
}

std::string DateTime::ToPreciseString() const
{
    // Zero padding keeps the place value of the fraction: 5 ticks print as .0000005.
    return fmt::format("{}.{:07}", ToString(), _ticks % TicksPerSecond);
}

std::optional<DateTime> DateTime::TryParse(std::string_view text, DateTimeKind kind)
{
    std::size_t pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The chain stops at the first mismatch, and each step moves pos on for the next one.
    bool shaped = ReadDigits(text, pos, 4, year) && Expect(text, pos, '-') && ReadDigits(text, pos, 2, month)
                  && Expect(text, pos, '-') && ReadDigits(text, pos, 2, day) && Expect(text, pos, ' ')
                  && ReadDigits(text, pos, 2, hour) && Expect(text, pos, ':') && ReadDigits(text, pos, 2, minute)
                  && Expect(text, pos, ':') && ReadDigits(text, pos, 2, second);
    if (!shaped) {
        return std::nullopt;
    }
    std::int64_t fraction = 0;
    if (pos < text.size()) {
        if (!Expect(text, pos, '.')) {
            return std::nullopt;
        }
        std::size_t digits = 0;
        while (pos < text.size() && digits < 7 && text[pos] >= '0' && text[pos] <= '9') {
            fraction = fraction * 10 + (text[pos] - '0');
            ++pos;
            ++digits;
        }
        // Refuses a bare point as well as leftover text, including an eighth digit, at which the
        // loop above stops.
        if (digits == 0 || pos != text.size()) {
            return std::nullopt;
        }
        // Scales a short fraction up to ticks: ".5" is read as 5 and becomes 5,000,000.
        for (; digits < 7; ++digits) {
            fraction *= 10;
        }
    }
    // Month is tested before DaysInMonth is called, since that raises for a bad month while this
    // method must return no value. Four digits already cap the year at 9999.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23
        || minute > 59 || second > 59) {
        return std::nullopt;
    }
    return DateTime(TicksFromParts(year, month, day, hour, minute, second, 0) + fraction, kind);
}

DateTime DateTime::Parse(std::string_view text, DateTimeKind kind)
{
    std::optional<DateTime> parsed = TryParse(text, kind);
    if (!parsed) {
        Raise(FormatException(
            fmt::format("'{}' is not a date and time of the form yyyy-MM-dd HH:mm:ss[.fffffff]", text)));
    }
    return *parsed;
}

} // namespace Quillhaven::QuillCore::Utils
