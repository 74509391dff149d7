#pragma once

#include "engine/runtime/JsonRecord.hpp"
#include "engine/runtime/Runtime.hpp"
#include "game/board/ChaptersListConfig.hpp"
#include "game/board/LevelsConfigs.hpp"

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The shipped levels as the benchmarks that build boards pick them.
namespace BenchCommon {

/// The shipped configuration text `name` read as a Record; throws when the game has no such text.
template <class Record>
Record LoadShippedConfig(Engine::Runtime& runtime, const char* name)
{
    std::optional<std::string> text = runtime.GetResources().LoadText(name);
    if (!text) {
        throw std::runtime_error(std::string("the shipped configuration has no ") + name);
    }
    return Engine::Json::ParseRecord<Record>(*text, name);
}

/// The walls, units and hidden units a level's board is built of.
std::size_t Pieces(const LevelConfig& level);

struct ChapterLevel {
    ChapterConfig chapter;
    LevelConfig level;
};

/// For each chapter in order, its level with the most pieces (the first of equals); throws for a chapter
/// without levels.
std::vector<ChapterLevel> BusiestLevelOfEachChapter(Engine::Runtime& runtime);

} // namespace BenchCommon
