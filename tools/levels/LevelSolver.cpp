#include "levels/LevelSolver.hpp"

#include "game/board/LineRules.hpp"
#include "game/board/Utils.hpp"
#include "levels/LevelBoard.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <unordered_map>

namespace LevelTool {

namespace {

// A set of candidate lines as a bitmap over their indexes.
class LineMask {
public:
    explicit LineMask(std::size_t size = 0) : _words((size + 63) / 64, 0) {}
    void Set(std::size_t i) { _words[i / 64] |= std::uint64_t{1} << (i % 64); }
    bool Test(std::size_t i) const { return (_words[i / 64] >> (i % 64)) & 1U; }
    bool Intersects(const LineMask& other) const
    {
        for (std::size_t w = 0; w < _words.size(); ++w) {
            if ((_words[w] & other._words[w]) != 0) {
                return true;
            }
        }
        return false;
    }
    void UniteWith(const LineMask& other)
    {
        for (std::size_t w = 0; w < _words.size(); ++w) {
            _words[w] |= other._words[w];
        }
    }
    void Remove(const LineMask& other)
    {
        for (std::size_t w = 0; w < _words.size(); ++w) {
            _words[w] &= ~other._words[w];
        }
    }
    void IntersectWith(const LineMask& other)
    {
        for (std::size_t w = 0; w < _words.size(); ++w) {
            _words[w] &= other._words[w];
        }
    }
    std::vector<int> Indexes() const
    {
        std::vector<int> result;
        for (std::size_t w = 0; w < _words.size(); ++w) {
            for (std::uint64_t bits = _words[w]; bits != 0; bits &= bits - 1) {
                result.push_back(static_cast<int>(w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits))));
            }
        }
        return result;
    }
    std::size_t Count() const
    {
        std::size_t n = 0;
        for (std::uint64_t word : _words) {
            n += static_cast<std::size_t>(__builtin_popcountll(word));
        }
        return n;
    }

private:
    std::vector<std::uint64_t> _words;
};

// The cells whose walkability a found path depends on: every cell it runs through and, for each diagonal step,
// the two cells beside it (a diagonal step needs both). A line that blocks none of them leaves the path open.
CellSet PathDependence(const std::vector<GridPoint>& path)
{
    CellSet cells;
    bool first = true;
    GridPoint previous;
    auto visit = [&](int x, int y) {
        if (!first && x != previous.x && y != previous.y) {
            cells.set(CellIndex(previous.x, y));
            cells.set(CellIndex(x, previous.y));
        }
        cells.set(CellIndex(x, y));
        previous = {x, y};
        first = false;
    };
    for (std::size_t i = 1; i < path.size(); ++i) {
        Utils::SetLineBetweenTwoPointsOnBoard(path[i - 1].x, path[i - 1].y, path[i].x, path[i].y, visit);
    }
    if (path.size() == 1) {
        cells.set(CellIndex(path[0].x, path[0].y));
    }
    return cells;
}

// What the rest of a search depends on: which pairs are still open and every cell their zombies can reach.
// Lines only take cells away, so two boards that agree on this can be finished by the same lines.
struct OpenState {
    std::vector<bool> OpenPairs;
    CellSet Reachable;
    CellSet BlockedStarts;  // zombie cells that are reachable only because a zombie stands there
    bool operator==(const OpenState& other) const = default;
};

struct OpenStateHash {
    std::size_t operator()(const OpenState& state) const
    {
        return std::hash<CellSet>()(state.Reachable) ^ (std::hash<CellSet>()(state.BlockedStarts) << 1) ^
               (std::hash<std::vector<bool>>()(state.OpenPairs) << 2);
    }
};

// The cells a zombie can walk to under the path checker's rules: any of the 8 neighbours that is walkable,
// diagonally only between two walkable cells; its own cell is not tested.
void AddReachable(const Engine::Pathfinding::StaticGrid& grid, GridPoint from, CellSet& reached)
{
    std::vector<GridPoint> stack{from};
    reached.set(CellIndex(from.x, from.y));
    while (!stack.empty()) {
        const GridPoint p = stack.back();
        stack.pop_back();
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                const GridPoint q{p.x + dx, p.y + dy};
                if ((dx == 0 && dy == 0) || !grid.IsWalkableAt(q.x, q.y) || reached.test(CellIndex(q.x, q.y))) {
                    continue;
                }
                if (dx != 0 && dy != 0 && (!grid.IsWalkableAt(p.x + dx, p.y) || !grid.IsWalkableAt(p.x, p.y + dy))) {
                    continue;
                }
                reached.set(CellIndex(q.x, q.y));
                stack.push_back(q);
            }
        }
    }
}

OpenState StateOf(const PathBoard& checker)
{
    OpenState state;
    state.OpenPairs.reserve(checker.Pairs().size());
    for (const PathBoard::Pair& pair : checker.Pairs()) {
        state.OpenPairs.push_back(pair.hasPath());
        const GridPoint zombie = pair.ZombiePoint;
        if (pair.hasPath() && !state.Reachable.test(CellIndex(zombie.x, zombie.y))) {
            AddReachable(checker.SearchGrid(), zombie, state.Reachable);
            if (!checker.SearchGrid().IsWalkableAt(zombie.x, zombie.y)) {
                state.BlockedStarts.set(CellIndex(zombie.x, zombie.y));
            }
        }
    }
    return state;
}

class Search {
public:
    Search(const LevelBoard& board, const CandidateSet& candidates, SolveResult& result)
        : _board(board), _candidates(candidates.Lines), _result(result), _byCell(CellSet().size())
    {
        for (LineMask& mask : _byCell) {
            mask = LineMask(_candidates.size());
        }
        for (std::size_t i = 0; i < _candidates.size(); ++i) {
            for (std::size_t cell = 0; cell < _byCell.size(); ++cell) {
                if (_candidates[i].Cells.test(cell)) {
                    _byCell[cell].Set(i);
                }
            }
        }
    }

    // The board after the chosen lines, with the hidden units paired when the level's bushes would be open
    // once `target` lines are drawn.
    std::unique_ptr<PathBoard> Evaluate(const std::vector<int>& chosen, int target)
    {
        ++_result.Evaluations;
        auto checker = _board.NewChecker();
        for (int i : chosen) {
            checker->SetNotWalkable(_candidates[i].Start, _candidates[i].End);
        }
        if (_board.BushesCanOpen() && target >= _board.Level().UnitsInBushsFeatureConfig->UncoverLineNum) {
            checker->DiscoverHiddenUnits();
        }
        return checker;
    }

    bool Run(int lines, std::vector<int>& solution)
    {
        _target = lines;
        _failed.clear();
        std::vector<int> chosen;
        if (Dfs(chosen, LineMask(_candidates.size()))) {
            solution = chosen;
            return true;
        }
        return false;
    }

private:
    LineMask Hitters(const CellSet& dependence) const
    {
        LineMask mask(_candidates.size());
        for (std::size_t cell = dependence._Find_first(); cell < dependence.size(); cell = dependence._Find_next(cell)) {
            mask.UniteWith(_byCell[cell]);
        }
        return mask;
    }

    // For every open way, the lines still allowed that would touch it.
    std::vector<LineMask> OpenPathHitters(const PathBoard& checker, const LineMask& banned) const
    {
        std::vector<LineMask> hitters;
        for (const PathBoard::Pair& pair : checker.Pairs()) {
            if (pair.hasPath()) {
                LineMask mask = Hitters(PathDependence(*pair.Path));
                mask.Remove(banned);
                hitters.push_back(std::move(mask));
            }
        }
        return hitters;
    }

    // Some line of every winning superset touches the open way with the fewest such lines, so only those are
    // tried. A line tried in one branch is banned from the branches after it: each set of lines is then met in
    // one branch only, and a way whose lines are all banned ends the branch.
    bool Dfs(std::vector<int>& chosen, LineMask banned)
    {
        const std::unique_ptr<PathBoard> board = Evaluate(chosen, _target);
        std::vector<LineMask> hitters = OpenPathHitters(*board, banned);
        if (hitters.empty()) {
            return true;
        }
        const int remaining = _target - static_cast<int>(chosen.size());
        if (remaining <= 0) {
            return false;
        }
        // A branch that fails leaves no way to finish its lines at all: the branches before it covered every
        // set with a banned line. So a board that agrees with a failed one, with no more lines left, fails too.
        OpenState state = StateOf(*board);
        if (auto it = _failed.find(state); it != _failed.end() && it->second >= remaining) {
            return false;
        }
        const bool found = Branch(chosen, std::move(banned), std::move(hitters), remaining);
        if (!found) {
            int& known = _failed[std::move(state)];
            known = std::max(known, remaining);
        }
        return found;
    }

    bool Branch(std::vector<int>& chosen, LineMask banned, std::vector<LineMask> hitters, int remaining)
    {
        std::sort(hitters.begin(), hitters.end(),
                  [](const LineMask& a, const LineMask& b) { return a.Count() < b.Count(); });
        if (hitters.front().Count() == 0 || DisjointCount(hitters) > remaining) {
            return false;
        }
        if (remaining == 1) {
            return LastLine(chosen, banned, std::move(hitters));
        }
        for (int i : hitters.front().Indexes()) {
            chosen.push_back(i);
            if (Dfs(chosen, banned)) {
                return true;
            }
            chosen.pop_back();
            banned.Set(static_cast<std::size_t>(i));
        }
        return false;
    }

    // The last line must cut every way that is open now, and every way found open after another last line
    // was tried: those boards block more than this one, so their open ways are open here too.
    bool LastLine(std::vector<int>& chosen, const LineMask& banned, std::vector<LineMask> mustHit)
    {
        LineMask branch = mustHit.front();
        for (const LineMask& other : mustHit) {
            branch.IntersectWith(other);
        }
        for (int i : branch.Indexes()) {
            if (std::any_of(mustHit.begin(), mustHit.end(),
                            [i](const LineMask& m) { return !m.Test(static_cast<std::size_t>(i)); })) {
                continue;
            }
            chosen.push_back(i);
            std::vector<LineMask> open = OpenPathHitters(*Evaluate(chosen, _target), banned);
            if (open.empty()) {
                return true;
            }
            for (LineMask& mask : open) {
                mustHit.push_back(std::move(mask));
            }
            chosen.pop_back();
        }
        return false;
    }

    // A lower bound on the lines still needed: paths that no single line can touch together each need one.
    static int DisjointCount(const std::vector<LineMask>& hitters)
    {
        int count = 0;
        std::vector<const LineMask*> picked;
        for (const LineMask& mask : hitters) {
            if (std::none_of(picked.begin(), picked.end(), [&](const LineMask* p) { return p->Intersects(mask); })) {
                picked.push_back(&mask);
                ++count;
            }
        }
        return count;
    }

    const LevelBoard& _board;
    const std::vector<CandidateLine>& _candidates;
    SolveResult& _result;
    int _target = 0;
    std::unordered_map<OpenState, int, OpenStateHash> _failed;  // most lines that could not finish a board
    std::vector<LineMask> _byCell;  // the candidates that block each cell
};

int CountConnected(const PathBoard& checker)
{
    return static_cast<int>(std::count_if(checker.Pairs().begin(), checker.Pairs().end(),
                                          [](const PathBoard::Pair& pair) { return pair.hasPath(); }));
}

bool Wins(const LevelBoard& board, const std::vector<LevelLineObstacleConfig>& lines)
{
    PlayState state;
    state.Checker = board.NewChecker();
    if (state.CutOff()) {
        return true;
    }
    for (const LevelLineObstacleConfig& line : lines) {
        PlayLine(board, state, line);
        if (state.CutOff()) {
            return true;
        }
    }
    return false;
}

void Tidy(const LevelBoard& board, const CandidateSet& candidates, std::vector<LevelLineObstacleConfig>& lines)
{
    for (LevelLineObstacleConfig& line : lines) {
        const GridPoint start{line.StartX, line.StartY};
        const GridPoint end{line.EndX, line.EndY};
        const int length = LineRules::LineLength(start, end);
        const CellSet cells = ThickLineCells(start, end);
        for (const CandidateLine& shorter : candidates.Drawable) {
            if (LineRules::LineLength(shorter.Start, shorter.End) >= length) {
                break;
            }
            if ((shorter.Cells & cells).none()) {
                continue;
            }
            const LevelLineObstacleConfig kept = line;
            line = {shorter.Start.x, shorter.Start.y, shorter.End.x, shorter.End.y};
            if (Wins(board, lines)) {
                break;
            }
            line = kept;
        }
    }
}

} // namespace

SolveResult Solve(const LevelBoard& board, const SolveSettings& settings)
{
    const auto started = std::chrono::steady_clock::now();
    SolveResult result;
    const CandidateSet candidates = FindCandidateLines(board, settings.Columns);
    result.WallPoints = candidates.WallPoints;
    result.DrawableLines = static_cast<int>(candidates.Drawable.size());
    result.CandidateLines = static_cast<int>(candidates.Lines.size());

    Search search(board, candidates, result);
    const int maxLines = settings.MaxLines >= 0 ? settings.MaxLines : board.Level().LineCount;
    for (int lines = 0; lines <= maxLines && !result.Solved; ++lines) {
        std::vector<int> solution;
        if (search.Run(lines, solution)) {
            result.Solved = true;
            for (int i : solution) {
                const CandidateLine& line = candidates.Lines[i];
                result.Lines.push_back({line.Start.x, line.Start.y, line.End.x, line.End.y});
            }
            Tidy(board, candidates, result.Lines);
        }
    }
    if (settings.CountHelpfulLines) {
        // Each drawable line on its own, with the bushes open when they open at the first line, against the same
        // pairs on the untouched board.
        auto boardAfter = [&board](const CandidateLine* line) {
            auto checker = board.NewChecker();
            if (line != nullptr) {
                checker->SetNotWalkable(line->Start, line->End);
            }
            if (board.OpensBushesAt(1)) {
                checker->DiscoverHiddenUnits();
            }
            return CountConnected(*checker);
        };
        const int before = boardAfter(nullptr);
        result.HelpfulLines = static_cast<int>(std::count_if(
            candidates.Drawable.begin(), candidates.Drawable.end(),
            [&](const CandidateLine& line) { return boardAfter(&line) < before; }));
    }
    result.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

} // namespace LevelTool
