#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace UtilsTests {

/// Switches the process's zone (TZ) for one test and restores it afterwards. POSIX zone strings need no
/// zone database: "CET-1CEST,M3.5.0,M10.5.0/3" is Central European time with its daylight saving rules.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* zone)
    {
        if (const char* old = std::getenv("TZ")) {
            _previous = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZoneScope()
    {
        if (_previous) {
            setenv("TZ", _previous->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;

private:
    std::optional<std::string> _previous;
};

inline constexpr const char* CentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
inline constexpr const char* Moscow = "MSK-3";
inline constexpr const char* NewYork = "EST5EDT,M3.2.0,M11.1.0";

} // namespace UtilsTests
