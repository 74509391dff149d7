#pragma once

#include "robot/ShippedContent.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace RobotTest {

/// A small configuration of the shape the game ships (chapters of levels, the two tutorials, the English
/// texts the robot reads), written to a folder so that ShippedContent reads it as it reads the real one.
struct ContentFixture {
    /// Chapters "c1", "c2", ... with the given level counts; level ids "c1_1", "c1_2", ...; the intro
    /// tutorial is the first level, the bush tutorial the first of the second chapter (when there is one).
    explicit ContentFixture(std::vector<int> chapterSizes);

    /// The level record of that id, to change before writing.
    nlohmann::json& Level(const std::string& id);
    void Write(const std::filesystem::path& assetsDir) const;
    E2E::ShippedContent Load(const std::filesystem::path& assetsDir) const;

    nlohmann::json levels;
    nlohmann::json chapters;
    nlohmann::json english;
};

/// A level record with these walls and units and a one-line solution.
nlohmann::json LevelRecord(const std::string& id, const std::vector<E2E::GridLine>& walls,
                           const std::vector<E2E::UnitSpot>& units, const std::vector<E2E::GridLine>& solution);

} // namespace RobotTest
