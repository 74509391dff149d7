#pragma once

#include <nlohmann/json.hpp>

#include <compare>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace E2E {

/// A "user_progression" event with the values the robot holds against the level played; indexes as sent
/// (1-based on the wire).
struct Progression {
    std::string reason;
    int playingLevelId = 0;
    std::string name;
    int blocksUsed = 0;
    int completed = 0;
    int difficulty = 0;
    auto operator<=>(const Progression&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Progression& progression);

/// A "user_ads" event: an advert the game reported as shown.
struct AdvertReport {
    std::string placement;
    std::string adUnit;
    int impressions = 0;
    auto operator<=>(const AdvertReport&) const = default;
};
std::ostream& operator<<(std::ostream& out, const AdvertReport& advert);

/// What the sink wrote, its statistics events grouped by the sending installation ("uid", the stored AppId).
struct SinkRecords {
    std::map<std::string, std::vector<nlohmann::json>> eventsByUser;
    /// Requests the sink found malformed, as it described them.
    std::vector<std::string> refused;

    /// The user's events of that type ("user_progression", say), in arrival order.
    std::vector<nlohmann::json> Events(const std::string& user, const std::string& type) const;
    std::vector<Progression> Progressions(const std::string& user) const;
    std::vector<AdvertReport> Adverts(const std::string& user) const;
};

/// Reads the sink's record file (one JSON object a line); lines that are no JSON count as refused.
SinkRecords ReadSinkRecords(const std::filesystem::path& file);

} // namespace E2E
