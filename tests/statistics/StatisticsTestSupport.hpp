#pragma once

#include "core/utils/DateTime.hpp"
#include "core/utils/TimeZoneScope.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace StatisticsTest {

/// Runs the scope in the given POSIX time zone ("MSK-3" is UTC+3), restoring the previous one.
using ScopedTimeZone = UtilsTests::TimeZoneScope;

inline std::vector<std::string> Keys(const nlohmann::ordered_json& object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it) {
        keys.push_back(it.key());
    }
    return keys;
}

inline const std::vector<std::string>& CommonKeys()
{
    static const std::vector<std::string> keys = {
        "uid/s",   "advertising_id/s", "partner/pd64",          "appsflyer_id/s",   "regdate/datetime", "regAge/ui64",
        "env/s",   "hour/pd8",         "visits/ui64",           "true_regdate/datetime", "true_regage/ui64"};
    return keys;
}

/// The keys every event carries after its own ones: "type", the required and the common parameters.
inline std::vector<std::string> WithCompletion(std::vector<std::string> own)
{
    own.insert(own.end(), {"type", "project", "version/pd16", "v"});
    own.insert(own.end(), CommonKeys().begin(), CommonKeys().end());
    return own;
}

} // namespace StatisticsTest
