#pragma once

#include "engine/pathfinding/GridPoint.hpp"
#include "engine/pathfinding/StaticGrid.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace Engine::Pathfinding {

/// Jump point search over a StaticGrid with one fixed rule set: 8-connected moves, a diagonal step only when
/// both orthogonal cells it passes between are walkable, cost 1 per orthogonal and sqrt 2 per diagonal step,
/// Euclidean heuristic, iterative jumping. An end must be walkable; the start is never tested, so a search
/// can leave a cell that has become blocked. Returned paths are shortest and hold only the jump points:
/// consecutive points are joined by a horizontal, vertical or 45-degree run of walkable cells.
///
/// One object serves any number of searches on its grid: node storage is allocated once in the constructor
/// and cleared in constant time per search, so a search allocates nothing (output vectors keep their
/// capacity). The grid is read live, so cells may change between searches (what the search derives from them
/// is rebuilt when the grid's version moves on); the grid must outlive this object.
class JumpPointSearch {
public:
    explicit JumpPointSearch(const StaticGrid& grid);

    /// Aims the next FindPath from start to end and forgets the state of the previous search.
    void Reset(GridPoint start, GridPoint end);

    /// Writes the jump points from start to end into `path`, replacing its contents. Returns false, with
    /// `path` empty, when the end is off the grid or not walkable, the start is off the grid, or the end cannot
    /// be reached. A start equal to a walkable end gives that single point.
    bool FindPath(std::vector<GridPoint>& path);
    std::vector<GridPoint> FindPath();

    /// One search from `start` to every point of `ends`, with the same rules and results as one FindPath per
    /// end: paths[i] receives the path to ends[i] (empty when there is none). The heuristic aims at the nearest
    /// end not yet reached. Returns the number of ends reached. `paths` must be as long as `ends`.
    int FindPaths(GridPoint start, std::span<const GridPoint> ends, std::span<std::vector<GridPoint>* const> paths);

    GridPoint Start() const { return _start; }
    GridPoint End() const { return _end; }
    /// Nodes taken from the open list by the last search.
    int ExpandedNodes() const { return _expanded; }

private:
    struct Node {
        int x = 0;
        int y = 0;
        std::uint32_t generation = 0;
        int parent = -1;
        int heapIndex = -1;
        double g = 0;
        double f = 0;
    };
    struct HeapEntry {
        double f;
        double g;
        int index;
    };
    struct Goal {
        GridPoint point;
        std::vector<GridPoint>* path;
        bool open;
    };

    int Run(GridPoint start, std::span<const GridPoint> ends, std::span<std::vector<GridPoint>* const> paths);
    void BeginSearch();
    void MarkGoal(GridPoint p, bool on);
    bool IsGoal(int x, int y) const;
    double Heuristic(int x, int y) const;
    void Reached(int index);
    void Rekey();
    Node& Touch(int index);
    void Expand(int index);
    void Consider(int from, int x, int y);
    bool JumpDiagonal(int x, int y, int dx, int dy, GridPoint& jumpPoint) const;
    int ScanRight(int x, int y) const;
    int ScanLeft(int x, int y) const;
    int ScanUp(int x, int y) const;
    int ScanDown(int x, int y) const;
    void RefreshForcedMasks();
    bool Walkable(int x, int y) const { return _grid.IsWalkableAt(x, y); }
    static bool Before(const HeapEntry& a, const HeapEntry& b);
    void Push(int index);
    void Update(int index);
    int Pop();
    void SiftUp(int position);
    void SiftDown(int position);

    const StaticGrid& _grid;
    int _width;
    int _height;
    std::vector<Node> _nodes;
    std::vector<HeapEntry> _heap;
    std::uint32_t _generation = 0;
    // Where straight rays must stop: for a forced turn (per row and direction, per column and direction;
    // derived from the grid and rebuilt when its version moves on) and at the ends of the current search.
    std::vector<std::uint64_t> _forcedRight;
    std::vector<std::uint64_t> _forcedLeft;
    std::vector<std::uint64_t> _forcedUp;
    std::vector<std::uint64_t> _forcedDown;
    std::uint64_t _masksVersion = 0;
    std::vector<std::uint64_t> _goalRows;
    std::vector<std::uint64_t> _goalColumns;
    std::vector<Goal> _goals;
    std::vector<double> _roots;
    int _openGoals = 0;
    GridPoint _start;
    GridPoint _end;
    int _expanded = 0;
};

/// Sum of the step costs along a path of jump points (sqrt 2 per diagonal step, 1 per orthogonal one).
double PathLength(const std::vector<GridPoint>& path);

} // namespace Engine::Pathfinding
