#include "core/utils/DateTimeExtensions.hpp"

#include "core/errors/Exception.hpp"
#include "core/errors/SystemExceptions.hpp"

#include <fmt/format.h>

#include <cmath>

namespace Quillhaven::QuillCore::Utils {

namespace {

// Seconds that keep a result inside 0001-01-01 .. 9999-12-31 when added to the Unix origin.
constexpr std::int64_t MinSeconds = -DateTime::UnixEpochTicks / TimeSpan::TicksPerSecond;
constexpr std::int64_t MaxSeconds = (DateTime::MaxTicks - DateTime::UnixEpochTicks) / TimeSpan::TicksPerSecond;

} // namespace

std::int64_t DateTimeExtensions::ToUnixTimestamp(const DateTime& dateTime)
{
    // Integer division truncates toward zero, which is what the statistics and log records expect.
    return (dateTime.Ticks() - DateTime::UnixEpochTicks) / TimeSpan::TicksPerSecond;
}

double DateTimeExtensions::ToDoubleUnixTimestamp(const DateTime& dateTime)
{
    return static_cast<double>(dateTime.Ticks() - DateTime::UnixEpochTicks) / TimeSpan::TicksPerSecond;
}

DateTime DateTimeExtensions::FromWholeSeconds(std::int64_t seconds)
{
    if (seconds < MinSeconds || seconds > MaxSeconds) {
        Raise(ArgumentOutOfRangeException(
            "seconds", fmt::format("{} seconds from 1970-01-01 are outside the range of a date-time", seconds)));
    }
    return DateTime(DateTime::UnixEpochTicks + seconds * TimeSpan::TicksPerSecond, DateTimeKind::Utc);
}

DateTime DateTimeExtensions::FromUnixTimestamp(double seconds)
{
    double ticks = std::trunc(seconds * static_cast<double>(TimeSpan::TicksPerSecond));
    double lowest = -static_cast<double>(DateTime::UnixEpochTicks);
    double highest = static_cast<double>(DateTime::MaxTicks - DateTime::UnixEpochTicks);
    if (!(ticks >= lowest && ticks <= highest)) {
        Raise(ArgumentOutOfRangeException(
            "seconds", fmt::format("{} seconds from 1970-01-01 are outside the range of a date-time", seconds)));
    }
    std::int64_t offset = static_cast<std::int64_t>(ticks);
    // The double nearest to the upper bound may round above it; keep the result inside the range.
    std::int64_t total = DateTime::UnixEpochTicks + offset;
    return DateTime(total > DateTime::MaxTicks ? DateTime::MaxTicks : total, DateTimeKind::Utc);
}

} // namespace Quillhaven::QuillCore::Utils
