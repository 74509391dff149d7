#pragma once

#include "game/board/LevelsConfigs.hpp"
#include "game/board/LineRules.hpp"
#include "game/board/PathBoard.hpp"

#include <memory>
#include <string>
#include <vector>

namespace LevelTool {

/// One level's board under the game's own path rules (visible units, then the hidden units in their bushes),
/// made as often as needed.
class LevelBoard {
public:
    explicit LevelBoard(const LevelConfig& level);
    LevelBoard(const LevelBoard&) = delete;
    LevelBoard& operator=(const LevelBoard&) = delete;

    const LevelConfig& Level() const { return _level; }

    /// A fresh board, untouched by lines.
    std::unique_ptr<PathBoard> NewChecker() const;
    /// The untouched board, for the wall and unit tests of the line rules (they never change during a level).
    const PathBoard& Board() const { return *_board; }
    LineRules::CheckObstacleHandler ObstacleTest() const;
    LineRules::CheckUnitHandler UnitTest() const;

    bool HasHiddenUnits() const { return _level.HasHiddenUnits(); }
    /// Whether the bushes open right after this many accepted lines.
    bool OpensBushesAt(int linesUsed) const;
    /// Whether the bushes open at all within the level's lines.
    bool BushesCanOpen() const;

    /// "u<i>" for the i-th of Units, "h<k>" for the k-th hidden unit (a unit index of the board), "?" for
    /// anything else.
    std::string UnitName(int unit) const;

private:
    LevelConfig _level;
    std::unique_ptr<PathBoard> _board;
};

/// The board after some accepted lines, played as the game plays them: each line blocked through
/// SetNotWalkable, the bushes opening when the count of lines reaches UncoverLineNum.
struct PlayState {
    std::unique_ptr<PathBoard> Checker;
    int LinesUsed = 0;
    bool BushesOpen = false;

    /// No zombie reaches any human (among the pairs the board knows of at this moment).
    bool CutOff() const;
};

PlayState Play(const LevelBoard& board, const std::vector<LevelLineObstacleConfig>& lines);
/// Adds one accepted line to a state.
void PlayLine(const LevelBoard& board, PlayState& state, const LevelLineObstacleConfig& line);

} // namespace LevelTool
