/*
 * A LevelBoard keeps a copy of the level and one untouched board for questions about walls and
 * units, and makes fresh boards on request. Play takes such a fresh board and passes the lines to
 * PlayLine one by one, which blocks cells, counts the line and opens the bushes when their turn
 * comes.
 */
#include "levels/LevelBoard.hpp"

#include <fmt/format.h>

#include <string>

namespace LevelTool {

// NewChecker reads _level, so _level must be declared before _board in the class.
LevelBoard::LevelBoard(const LevelConfig& level) : _level(level), _board(NewChecker()) {}

std::unique_ptr<PathBoard> LevelBoard::NewChecker() const { return std::make_unique<PathBoard>(_level); }

// The handler holds a plain pointer to the board and must not outlive this LevelBoard.
LineRules::CheckObstacleHandler LevelBoard::ObstacleTest() const
{
    const PathBoard* board = _board.get();
    return [board](GridPoint pos, bool ignoreLineBorders) { return board->HasBorder(pos, ignoreLineBorders); };
}

LineRules::CheckUnitHandler LevelBoard::UnitTest() const
{
    const PathBoard* board = _board.get();
    return [board](GridPoint pos) { return board->HasUnit(pos); };
}

// Tests for equality, so during a play the bushes open once, at the line that reaches the number.
bool LevelBoard::OpensBushesAt(int linesUsed) const
{
    return HasHiddenUnits() && _level.UnitsInBushsFeatureConfig->UncoverLineNum == linesUsed;
}

bool LevelBoard::BushesCanOpen() const
{
    if (!HasHiddenUnits()) {
        return false;
    }
    const int at = _level.UnitsInBushsFeatureConfig->UncoverLineNum;
    // The count is compared only after a line was added, so 0 would never match, nor would a
    // number above LineCount.
    return at >= 1 && at <= _level.LineCount;
}

// Hidden units are numbered after the visible ones: with 3 visible and 2 hidden, 3 is "h0", 4 is
// "h1" and 5 is "?".
std::string LevelBoard::UnitName(int unit) const
{
    const int visible = static_cast<int>(_level.Units.size());
    const int hidden = _level.UnitsInBushsFeatureConfig
                           ? static_cast<int>(_level.UnitsInBushsFeatureConfig->HiddenUnits.size())
                           : 0;
    if (unit >= 0 && unit < visible) {
        return fmt::format("u{}", unit);
    }
    if (unit >= visible && unit < visible + hidden) {
        return fmt::format("h{}", unit - visible);
    }
    return "?";
}

// A board without pairs counts as cut off.
bool PlayState::CutOff() const
{
    for (const PathBoard::Pair& pair : Checker->Pairs()) {
        if (pair.hasPath()) {
            return false;
        }
    }
    return true;
}

// The line is blocked before the bushes open, so the hidden units are discovered on a board that
// already contains it.
void PlayLine(const LevelBoard& board, PlayState& state, const LevelLineObstacleConfig& line)
{
    state.Checker->SetNotWalkable({line.StartX, line.StartY}, {line.EndX, line.EndY});
    ++state.LinesUsed;
    if (board.OpensBushesAt(state.LinesUsed)) {
        state.Checker->DiscoverHiddenUnits();
        state.BushesOpen = true;
    }
}

// LineCount is not enforced here; callers limit the lines they pass.
PlayState Play(const LevelBoard& board, const std::vector<LevelLineObstacleConfig>& lines)
{
    PlayState state;
    state.Checker = board.NewChecker();
    for (const LevelLineObstacleConfig& line : lines) {
        PlayLine(board, state, line);
    }
    return state;
}

} // namespace LevelTool
