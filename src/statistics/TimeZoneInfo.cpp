/*
 * Describes a zone by its kind and converts date-times to it. UTC and custom zones carry a fixed
 * offset, while the device zone stores none and asks the C library or DateTime each time. The kind
 * of the incoming value decides how it is read, so callers must keep it correct.
 */
#include "statistics/TimeZoneInfo.hpp"

#include <cstdlib>
#include <ctime>

namespace Statistics {

using Quillhaven::QuillCore::Utils::DateTimeKind;

TimeZoneInfo::TimeZoneInfo(Kind kind, std::string id, TimeSpan offset, std::string displayName, std::string standardName)
    : _kind(kind), _id(std::move(id)), _baseUtcOffset(offset), _displayName(std::move(displayName)),
      _standardName(std::move(standardName))
{
}

// TZ only supplies the names here, with "Local" when it is unset or empty. The zero offset is a
// filler that the offset methods and ConvertTime do not read for this kind.
TimeZoneInfo TimeZoneInfo::Local()
{
    const char* tz = std::getenv("TZ");
    std::string id = tz != nullptr && *tz != '\0' ? tz : "Local";
    return TimeZoneInfo(Kind::Device, id, TimeSpan(), id, id);
}

TimeZoneInfo TimeZoneInfo::Utc()
{
    return TimeZoneInfo(Kind::Utc, "UTC", TimeSpan(), "(UTC) Coordinated Universal Time", "Coordinated Universal Time");
}

TimeZoneInfo TimeZoneInfo::CreateCustomTimeZone(std::string id, TimeSpan baseUtcOffset, std::string displayName,
                                                std::string standardName)
{
    return TimeZoneInfo(Kind::Custom, std::move(id), baseUtcOffset, std::move(displayName), std::move(standardName));
}

TimeZoneInfo::TimeSpan TimeZoneInfo::BaseUtcOffset() const
{
    if (_kind != Kind::Device) {
        return _baseUtcOffset;
    }
    // Loads the current TZ into the C library's timezone variable, which the next statement reads.
    // For a zone three hours east that variable is -10800, hence the sign change.
    tzset();
    // POSIX keeps the standard offset as seconds west of UTC.
    return TimeSpan::FromSeconds(-static_cast<double>(timezone));
}

// For the device zone the offset is the local reading minus the UTC reading of one instant,
// daylight saving included: 12:00 UTC shown as 14:00 gives two hours.
TimeZoneInfo::TimeSpan TimeZoneInfo::GetUtcOffset(const DateTime& dateTime) const
{
    if (_kind != Kind::Device) {
        return _baseUtcOffset;
    }
    DateTime utc = dateTime.Kind() == DateTimeKind::Utc ? dateTime : dateTime.ToUniversalTime();
    return utc.ToLocalTime() - utc;
}

TimeZoneInfo::DateTime TimeZoneInfo::ConvertTime(const DateTime& dateTime, const TimeZoneInfo& destination)
{
    switch (destination._kind) {
    case Kind::Device:
        // A value that is not UTC already reads as device time, so only its kind is changed and
        // the clock reading stays.
        return dateTime.Kind() == DateTimeKind::Utc ? dateTime.ToLocalTime()
                                                    : DateTime::SpecifyKind(dateTime, DateTimeKind::Local);
    case Kind::Utc:
        return dateTime.ToUniversalTime();
    case Kind::Custom:
        break;
    }
    // Reached by custom zones only. With an offset of three hours, 10:00 UTC reads 13:00.
    return dateTime.ToFixedOffset(destination._baseUtcOffset);
}

} // namespace Statistics
