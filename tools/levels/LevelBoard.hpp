#pragma once

#include "game/board/LevelsConfigs.hpp"
#include "game/board/LineRules.hpp"
#include "engine/runtime/GameObject.hpp"
#include "game/board/Unit.hpp"
#include "game/board/UnitInBush.hpp"
#include "game/board/UnitsPathChecker.hpp"

#include <memory>
#include <string>
#include <vector>

namespace Engine {
class Runtime;
}

namespace LevelTool {

/// One level's pieces as the game builds them (visible units, bushes with their hidden units) on a runtime
/// without a window, so that the game's own path checker can be made for it as often as needed.
class LevelBoard {
public:
    LevelBoard(Engine::Runtime& runtime, const LevelConfig& level);
    ~LevelBoard();
    LevelBoard(const LevelBoard&) = delete;
    LevelBoard& operator=(const LevelBoard&) = delete;

    const LevelConfig& Level() const { return _level; }

    /// A fresh checker of the untouched board.
    std::unique_ptr<UnitsPathChecker> NewChecker() const;
    /// The untouched board, for the wall and unit tests of the line rules (they never change during a level).
    const UnitsPathChecker& Board() const { return *_board; }
    LineRules::CheckObstacleHandler ObstacleTest() const;
    LineRules::CheckUnitHandler UnitTest() const;

    bool HasHiddenUnits() const { return _level.HasHiddenUnits(); }
    /// Whether the bushes open right after this many accepted lines.
    bool OpensBushesAt(int linesUsed) const;
    /// Whether the bushes open at all within the level's lines.
    bool BushesCanOpen() const;

    /// "u<i>" for the i-th of Units, "h<k>" for the k-th hidden unit, "?" for anything else.
    std::string UnitName(const Unit* unit) const;

private:
    LevelConfig _level;
    std::vector<Engine::ObjectRef> _objects;
    std::shared_ptr<UnitsPathChecker::UnitList> _units = std::make_shared<UnitsPathChecker::UnitList>();
    std::shared_ptr<UnitsPathChecker::UnitInBushList> _bushes = std::make_shared<UnitsPathChecker::UnitInBushList>();
    std::vector<Engine::Ref<Unit>> _hidden;
    std::unique_ptr<UnitsPathChecker> _board;
};

/// The board after some accepted lines, played as the game plays them: each line blocked through
/// SetNotWalkable, the bushes opening when the count of lines reaches UncoverLineNum.
struct PlayState {
    std::unique_ptr<UnitsPathChecker> Checker;
    int LinesUsed = 0;
    bool BushesOpen = false;

    /// No zombie reaches any human (among the pairs the board knows of at this moment).
    bool CutOff() const;
};

PlayState Play(const LevelBoard& board, const std::vector<LevelLineObstacleConfig>& lines);
/// Adds one accepted line to a state.
void PlayLine(const LevelBoard& board, PlayState& state, const LevelLineObstacleConfig& line);

} // namespace LevelTool
