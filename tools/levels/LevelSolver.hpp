#pragma once

#include "game/board/LevelsConfigs.hpp"
#include "levels/CandidateLines.hpp"

#include <cstdint>
#include <vector>

namespace LevelTool {

class LevelBoard;

struct SolveSettings {
    /// Most lines to try; below 0: the level's LineCount.
    int MaxLines = -1;
    /// Also count the single lines that help (a pass over every candidate line).
    bool CountHelpfulLines = false;
    /// Only lines with both ends in these columns count (the intro tutorial's filter).
    ColumnRange Columns;
};

struct SolveResult {
    bool Solved = false;
    /// The smallest winning set found, in an order that wins when drawn (empty when the board starts cut off).
    std::vector<LevelLineObstacleConfig> Lines;
    int WallPoints = 0;
    int DrawableLines = 0;   ///< kept lines between wall points
    int CandidateLines = 0;  ///< after dropping lines that block no more than another one
    std::int64_t Evaluations = 0;  ///< boards built and checked by the path checker during the search (its effort)
    int HelpfulLines = -1;   ///< drawable lines that, drawn first, cut at least one zombie from a human
    double Seconds = 0;
};

/// Finds the fewest lines that win the level under the game's rules: every line kept by the line rules at
/// every pace of a drag, the board judged by the game's path checker, the bushes opening at UncoverLineNum.
/// Iterative deepening over a hitting-set search: at each board only lines that touch the open way with the
/// fewest such lines are tried, a line tried in one branch is banned from the later ones, and a board whose
/// open ways and reachable cells match one that could not be finished with as many lines is dropped. Each line of the answer is then swapped
/// for the shortest drawable line that still wins in its place, so that the answer reads like a player's lines
/// rather than the widest ones.
SolveResult Solve(const LevelBoard& board, const SolveSettings& settings = {});

} // namespace LevelTool
