/*
 * Reads grid maps and their path problems from text files under a directory fixed at build time,
 * turning rows of characters into a StaticGrid and scenario lines into start, goal and optimal
 * length.
 */
#include "common/movingai/MovingAiData.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::filesystem::path DataPath(const std::string& name) { return std::filesystem::path(FENCELINE_MOVINGAI_DIR) / name; }

} // namespace

Engine::Pathfinding::StaticGrid LoadMovingAiMap(const std::string& name)
{
    std::ifstream in(DataPath(name));
    if (!in) {
        throw std::runtime_error("cannot read map " + DataPath(name).string());
    }
    std::string word;
    int width = 0;
    int height = 0;
    // The keys may come in any order before "map". The value after "type" is read away so that it
    // cannot pass for a key. Without a "map" word the stream fails and the check below throws.
    while (in >> word && word != "map") {
        if (word == "height") {
            in >> height;
        } else if (word == "width") {
            in >> width;
        } else if (word == "type") {
            in >> word;
        }
    }
    if (!in || width <= 0 || height <= 0) {
        throw std::runtime_error("cannot read map " + DataPath(name).string());
    }
    Engine::Pathfinding::StaticGrid grid(width, height);
    std::string line;
    // Finishes the "map" line, so that the next getline yields row 0.
    std::getline(in, line);
    for (int y = 0; y < height; ++y) {
        // A longer row is accepted and its extra characters are ignored.
        if (!std::getline(in, line) || static_cast<int>(line.size()) < width) {
            throw std::runtime_error("map " + name + " ends early");
        }
        for (int x = 0; x < width; ++x) {
            grid.SetWalkableAt(x, y, line[x] == '.' || line[x] == 'G' || line[x] == 'S');
        }
    }
    return grid;
}

std::vector<MovingAiScenario> LoadMovingAiScenarios(const std::string& name)
{
    std::ifstream in(DataPath(name));
    if (!in) {
        throw std::runtime_error("cannot read scenarios " + DataPath(name).string());
    }
    std::string line;
    // The first line holds no problem and is dropped.
    std::getline(in, line);
    std::vector<MovingAiScenario> scenarios;
    while (std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        std::istringstream fields(line);
        int bucket = 0;
        std::string map;
        int width = 0;
        int height = 0;
        MovingAiScenario s;
        // The first four fields are read only to reach the coordinates: "0 m 64 64 1 2 5 2 4"
        // gives start (1, 2), goal (5, 2) and optimal 4.
        if (!(fields >> bucket >> map >> width >> height >> s.start.x >> s.start.y >> s.goal.x >> s.goal.y >>
              s.optimal)) {
            throw std::runtime_error("bad scenario line in " + name + ": " + line);
        }
        scenarios.push_back(s);
    }
    return scenarios;
}
