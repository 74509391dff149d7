#pragma once

#include "core/utils/DateTime.hpp"
#include "core/utils/TimeSpan.hpp"

#include <string>

namespace Statistics {

/// A time zone: the device's (the C library's rules, so TZ is honoured and read afresh on every
/// conversion), UTC, or a custom zone of fixed offset without daylight saving time.
class TimeZoneInfo {
public:
    using DateTime = Quillhaven::QuillCore::Utils::DateTime;
    using TimeSpan = Quillhaven::QuillCore::Utils::TimeSpan;

    static TimeZoneInfo Local();
    static TimeZoneInfo Utc();
    static TimeZoneInfo CreateCustomTimeZone(std::string id, TimeSpan baseUtcOffset, std::string displayName,
                                             std::string standardName);

    const std::string& Id() const { return _id; }
    const std::string& DisplayName() const { return _displayName; }
    const std::string& StandardName() const { return _standardName; }
    /// For the device zone: its offset now without daylight saving time (from the C library).
    TimeSpan BaseUtcOffset() const;
    bool SupportsDaylightSavingTime() const { return _kind == Kind::Device; }
    /// The zone's offset from UTC at the instant the date-time stands for (a UTC value is read as UTC,
    /// local and unspecified values as device time).
    TimeSpan GetUtcOffset(const DateTime& dateTime) const;

    /// The reading of the same instant on the destination's clock. The source zone comes from the value's
    /// kind: a UTC value is read as UTC, local and unspecified values as device time. The result is of kind
    /// Local for the device zone, Utc for UTC and Unspecified for a custom zone.
    static DateTime ConvertTime(const DateTime& dateTime, const TimeZoneInfo& destination);

private:
    enum class Kind { Device, Utc, Custom };
    TimeZoneInfo(Kind kind, std::string id, TimeSpan offset, std::string displayName, std::string standardName);

    Kind _kind;
    std::string _id;
    TimeSpan _baseUtcOffset;
    std::string _displayName;
    std::string _standardName;
};

} // namespace Statistics
