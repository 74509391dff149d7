#pragma once

#include "core/utils/DateTime.hpp"

#include <concepts>
#include <cstdint>

namespace Quillhaven::QuillCore::Utils {

/// Unix-time conversions. They work on clock readings alone: the kind of the date-time is ignored, so a
/// local reading gives local wall-clock seconds counted as if they were UTC.
class DateTimeExtensions {
public:
    /// Whole seconds from 1970-01-01 00:00:00 to the reading, truncated toward zero.
    static std::int64_t ToUnixTimestamp(const DateTime& dateTime);
    static double ToDoubleUnixTimestamp(const DateTime& dateTime);

    /// The Unix origin plus the seconds, kind UTC. Results outside the date-time range raise an
    /// argument-out-of-range error.
    template <std::integral T>
    static DateTime FromUnixTimestamp(T seconds)
    {
        return FromWholeSeconds(static_cast<std::int64_t>(seconds));
    }
    /// Fractions below one tick are truncated toward zero.
    static DateTime FromUnixTimestamp(double seconds);
    template <std::integral T>
    static DateTime AsUnixTime(T seconds)
    {
        return FromWholeSeconds(static_cast<std::int64_t>(seconds));
    }

private:
    static DateTime FromWholeSeconds(std::int64_t seconds);
};

} // namespace Quillhaven::QuillCore::Utils
