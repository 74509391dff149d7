#pragma once

#include "common/TempDir.hpp"
#include "levels/LevelData.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace LevelToolTest {

using Json = nlohmann::ordered_json;

Json Unit(bool zombie, int x, int y);
Json Segment(int x, int y, int x2, int y2);

/// A small, sound configuration in two chapters, built so that every rule of the checker has something to
/// look at: "a_tutor" (the intro: one gap in a barrier, one line inside the tutorial's columns), "a_2" (two
/// gaps, two lines), "b_tutor" (the bush tutorial: a hidden zombie shows after the first line and needs a
/// second one) and "b_2" (a post whose tip one line passes right beside). A wall's tip never lies on a
/// solution line: a finger creeping along such a line is cut there. The level skins are the shipped ones, so
/// the pictures can be drawn.
struct LevelFixture {
    LevelFixture();

    Json levels;
    Json chapters;
    Json skins;

    Json& Level(const std::string& id);
    /// Writes the three texts into a fresh directory and returns it.
    std::filesystem::path Write();
    LevelTool::LevelData Load();

private:
    TestCommon::TempDir _dir{"fenceline-levels-test"};
};

} // namespace LevelToolTest
