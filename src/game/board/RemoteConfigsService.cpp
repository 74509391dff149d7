#include "game/board/RemoteConfigsService.hpp"

#include "engine/runtime/Console.hpp"
#include "engine/runtime/GameObject.hpp"
#include "engine/runtime/JsonRecord.hpp"
#include "engine/runtime/Runtime.hpp"
#include "game/board/GameConstants.hpp"

#include <fmt/format.h>

namespace {

template <class Record>
std::shared_ptr<const Record> LoadRecord(const RemoteConfigsService::TextSource& texts, const char* name)
{
    std::optional<std::string> text = texts(name);
    if (!text) {
        throw RemoteConfigsLoadError(name, "the text is missing");
    }
    try {
        return std::make_shared<const Record>(Engine::Json::ParseRecord<Record>(*text, name));
    } catch (const Engine::Json::JsonError& error) {
        // The parser's message starts with the resource name, which the load error states already.
        std::string problem = error.what();
        const std::string prefix = std::string(name) + ": ";
        if (problem.rfind(prefix, 0) == 0) {
            problem.erase(0, prefix.size());
        }
        throw RemoteConfigsLoadError(name, problem);
    }
}

// Level data is not trusted to keep to the board (the level tool reports points off it, and the path rules
// skip them), but a point far beyond it would have walls and lines laid over billions of grid steps. The board
// and as much again on every side is accepted.
std::string OffBoard(const char* field, int value, int size, const char* lines)
{
    if (value >= -size && value < 2 * size) {
        return {};
    }
    return fmt::format("{} is {}, too far off the board ({} {}..{} are accepted; the board has 0..{})", field, value,
                       lines, -size, 2 * size - 1, size - 1);
}

std::string CheckPoint(const std::string& where, const char* xName, int x, const char* yName, int y)
{
    std::string problem = OffBoard(xName, x, GameConstants::GridW, "columns");
    if (problem.empty()) {
        problem = OffBoard(yName, y, GameConstants::GridH, "rows");
    }
    return problem.empty() ? problem : where + "." + problem;
}

/// The first grid point of the levels too far off the board, described; empty when there is none.
std::string FindFarPoint(const LevelsConfigs& levels)
{
    for (std::size_t l = 0; l < levels.Levels.size(); ++l) {
        const LevelConfig& level = levels.Levels[l];
        const std::string prefix = fmt::format("Levels[{}] (\"{}\"): ", l, level.Id);
        auto units = [&](const std::vector<UnitConfig>& list, const std::string& name) {
            for (std::size_t i = 0; i < list.size(); ++i) {
                std::string problem = CheckPoint(fmt::format("{}[{}]", name, i), "X", list[i].X, "Y", list[i].Y);
                if (!problem.empty()) {
                    return prefix + problem;
                }
            }
            return std::string();
        };
        auto segments = [&](const std::vector<LevelLineObstacleConfig>& list, const char* name) {
            for (std::size_t i = 0; i < list.size(); ++i) {
                const std::string where = fmt::format("{}[{}]", name, i);
                std::string problem = CheckPoint(where, "StartX", list[i].StartX, "StartY", list[i].StartY);
                if (problem.empty()) {
                    problem = CheckPoint(where, "EndX", list[i].EndX, "EndY", list[i].EndY);
                }
                if (!problem.empty()) {
                    return prefix + problem;
                }
            }
            return std::string();
        };
        for (std::string problem :
             {units(level.Units, "Units"),
              level.UnitsInBushsFeatureConfig
                  ? units(level.UnitsInBushsFeatureConfig->HiddenUnits, "UnitsInBushsFeatureConfig.HiddenUnits")
                  : std::string(),
              segments(level.Obstacles, "Obstacles"), segments(level.RightSolution, "RightSolution")}) {
            if (!problem.empty()) {
                return problem;
            }
        }
    }
    return {};
}

/// The first unit skin with a negative walking pace, described; empty when there is none.
std::string FindNegativePace(const LevelsSkinConfig& skins)
{
    for (std::size_t i = 0; i < skins.UnitsSkins.size(); ++i) {
        const UnitSkinConfig& skin = skins.UnitsSkins[i];
        if (skin.MoveSpeed < 0) {
            return fmt::format("UnitsSkins[{}] (\"{}\").MoveSpeed is {}; seconds per grid step cannot be negative", i,
                               skin.Id, skin.MoveSpeed);
        }
    }
    return {};
}

} // namespace

RemoteConfigsLoadError::RemoteConfigsLoadError(std::string textName, std::string problem)
    : std::runtime_error(fmt::format("configuration text \"{}\" cannot be loaded: {}", textName, problem)),
      _textName(std::move(textName)), _problem(std::move(problem))
{
}

void RemoteConfigsService::Init()
{
    Engine::Resources& resources = GetRuntime().GetResources();
    Load([&resources](std::string_view name) { return resources.LoadText(name); });
    GetRuntime().DontDestroyOnLoad(GetGameObject());
}

void RemoteConfigsService::Load(const TextSource& texts)
{
    try {
        // All three are read before any is kept, so a failure leaves the service as it was.
        auto levels = LoadRecord<::LevelsConfigs>(texts, "LevelsConfigs");
        if (std::string problem = FindFarPoint(*levels); !problem.empty()) {
            throw RemoteConfigsLoadError("LevelsConfigs", problem);
        }
        auto skins = LoadRecord<::LevelsSkinConfig>(texts, "LevelsSkinConfig");
        if (std::string problem = FindNegativePace(*skins); !problem.empty()) {
            throw RemoteConfigsLoadError("LevelsSkinConfig", problem);
        }
        auto chapters = LoadRecord<::ChaptersListConfig>(texts, "ChaptersListConfig");
        _levelsConfigs = std::move(levels);
        _levelsSkinConfig = std::move(skins);
        _chaptersListConfig = std::move(chapters);
        _loaded = true;
    } catch (const RemoteConfigsLoadError& error) {
        Engine::Console::LogError(error.what());
        throw;
    }
}
