/*
 * Turns the sink's record file into events grouped by user, and those into typed reports that can
 * be compared and printed. ReadSinkRecords sorts each line once into refused, ignored or kept; the
 * queries then filter the kept events by type and copy them out, so their results do not depend on
 * the records staying alive.
 */
#include "robot/SinkRecords.hpp"

#include <fstream>

namespace E2E {

std::ostream& operator<<(std::ostream& out, const Progression& p)
{
    return out << p.reason << " (level id " << p.playingLevelId << " " << p.name << ", blocks " << p.blocksUsed
               << ", completed " << p.completed << ", difficulty " << p.difficulty << ")";
}

std::ostream& operator<<(std::ostream& out, const AdvertReport& advert)
{
    return out << "user_ads (" << advert.placement << ", " << advert.adUnit << ", impressions " << advert.impressions
               << ")";
}

std::vector<nlohmann::json> SinkRecords::Events(const std::string& user, const std::string& type) const
{
    std::vector<nlohmann::json> found;
    auto events = eventsByUser.find(user);
    // A user who sent nothing gives an empty list, not an error.
    if (events == eventsByUser.end()) {
        return found;
    }
    for (const nlohmann::json& event : events->second) {
        if (event.value("type", "") == type) {
            found.push_back(event);
        }
    }
    return found;
}

std::vector<Progression> SinkRecords::Progressions(const std::string& user) const
{
    std::vector<Progression> found;
    for (const nlohmann::json& event : Events(user, "user_progression")) {
        // A missing number becomes -1 and a missing text becomes empty, so an incomplete event
        // still appears in the list and differs from a complete one when compared.
        found.push_back({event.value("reason/td32", ""), event.value("playing_level_id/ui64", -1),
                         event.value("playing_level_name/td32", ""), event.value("blocks_used/ui64", -1),
                         event.value("total_playing_levels_completed/ui64", -1), event.value("difficulty/td32", -1)});
    }
    return found;
}

std::vector<AdvertReport> SinkRecords::Adverts(const std::string& user) const
{
    std::vector<AdvertReport> found;
    for (const nlohmann::json& event : Events(user, "user_ads")) {
        found.push_back({event.value("placement/td8", ""), event.value("ad_unit/td8", ""),
                         event.value("impressions/ui32", -1)});
    }
    return found;
}

SinkRecords ReadSinkRecords(const std::filesystem::path& file)
{
    SinkRecords records;
    std::ifstream in(file);
    // A file that cannot be opened yields no lines, so the result is empty and nothing is thrown.
    for (std::string line; std::getline(in, line);) {
        const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
        // Besides broken JSON this catches an empty line and valid JSON that is not an object,
        // such as a bare 3; the lookups by key below need an object.
        if (!record.is_object()) {
            records.refused.push_back("a record that is no JSON: " + line.substr(0, 200));
            continue;
        }
        // A record without the "valid" flag counts as refused too.
        if (!record.value("valid", false)) {
            records.refused.push_back(record.value("path", "?") + ": " + record.value("problems", nlohmann::json()).dump());
            continue;
        }
        // Valid records of another kind are passed over without being reported.
        if (record.value("kind", "") != "event" || !record.contains("event") || !record["event"].is_object()) {
            continue;
        }
        const nlohmann::json& event = record["event"];
        // The first event of a user creates the list. Events without a "uid/s" gather under the
        // empty name.
        records.eventsByUser[event.value("uid/s", "")].push_back(event);
    }
    return records;
}

} // namespace E2E
