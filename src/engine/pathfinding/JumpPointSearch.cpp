/*
 * Finds shortest paths by A* over jump points: instead of queueing each neighbouring cell, it
 * follows straight rays through the grid's row and column bitsets, a 64-bit word at a time, until
 * a forced turn or an end stops them. Run drives a search: it refreshes the forced-turn masks,
 * marks the ends in goal masks, then pops nodes from a binary heap, while Expand sends out rays
 * whose hits Consider scores and queues. Node state is shared by successive searches and told
 * apart by a generation number, so one object can run only one search at a time.
 */
#include "engine/pathfinding/JumpPointSearch.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Engine::Pathfinding {

namespace {

constexpr double Sqrt2 = 1.41421356237309504880;
// Both markers share Node::heapIndex with real heap positions, so they have to stay negative and
// distinct.
constexpr int NotInHeap = -1;
constexpr int Closed = -2;
constexpr std::uint64_t AllBits = ~std::uint64_t{0};
// Limits squared distances, not cells: a 91 by 91 grid has at most 2 * 90 * 90 = 16200 and gets a
// table, a 92 by 92 grid reaches 16562 and does not.
constexpr long long MaxRootTable = 1 << 14;

double OctileDistance(int dx, int dy)
{
    dx = std::abs(dx);
    dy = std::abs(dy);
    const int diagonal = std::min(dx, dy);
    return diagonal * Sqrt2 + (std::max(dx, dy) - diagonal);
}

int Sign(int v) { return (v > 0) - (v < 0); }

// Bits i of `side` set where cell i beside the ray is open but the cell beside the previous cell of the ray
// (i - 1 when moving towards higher indexes) is blocked: there a turn is forced, so the ray must stop.
std::uint64_t ForcedTowardsHigher(const std::uint64_t* side, int w)
{
    // Carries in the top bit of the previous word, so that a turn at a word boundary is judged
    // correctly. Side bits 1100 shift to 11000, which leaves 0100: cell 2 is open after blocked
    // cell 1.
    const std::uint64_t below = w > 0 ? side[w - 1] >> 63 : 0;
    return side[w] & ~((side[w] << 1) | below);
}

std::uint64_t ForcedTowardsLower(const std::uint64_t* side, int w, int words)
{
    // Here the neighbour is cell i + 1, so side bits 0011 leave 0010, and the carry is the bottom
    // bit of the next word.
    const std::uint64_t above = w + 1 < words ? side[w + 1] << 63 : 0;
    return side[w] & ~((side[w] >> 1) | above);
}

// Scans one bit line (a row, or a column) from index `from` towards higher indexes, stopping at the first
// blocked cell or the first cell where `forced` or `goals` says a jump point is.
// Returns that jump point's index, or -1 when a blocked cell comes first.
int ScanTowardsHigher(const std::uint64_t* line, const std::uint64_t* forced, const std::uint64_t* goals, int words,
                      int from)
{
    std::uint64_t mask = AllBits << (from & 63);
    for (int w = from >> 6; w < words; ++w) {
        // The lowest stop bit is the first event on the ray, and the line bit tells which kind it
        // is: with a forced turn at 5, a wall at 7 gives 5, while a wall at 4 gives -1.
        const std::uint64_t stop = (~line[w] | forced[w] | goals[w]) & mask;
        if (stop != 0) {
            const int bit = std::countr_zero(stop);
            return ((line[w] >> bit) & 1U) != 0 ? w * 64 + bit : -1;
        }
        mask = AllBits;
    }
    return -1;
}

int ScanTowardsLower(const std::uint64_t* line, const std::uint64_t* forced, const std::uint64_t* goals, int from)
{
    const int top = from & 63;
    // Keeps `from` and the cells before it: top = 2 gives (2 << 2) - 1 = 7, bits 0 to 2.
    std::uint64_t mask = top == 63 ? AllBits : (std::uint64_t{2} << top) - 1;
    for (int w = from >> 6; w >= 0; --w) {
        const std::uint64_t stop = (~line[w] | forced[w] | goals[w]) & mask;
        if (stop != 0) {
            const int bit = 63 - std::countl_zero(stop);
            return ((line[w] >> bit) & 1U) != 0 ? w * 64 + bit : -1;
        }
        mask = AllBits;
    }
    return -1;
}

} // namespace

JumpPointSearch::JumpPointSearch(const StaticGrid& grid)
    : _grid(grid), _width(grid.Width()), _height(grid.Height()),
      _nodes(static_cast<std::size_t>(grid.Width()) * grid.Height())
{
    for (int y = 0; y < _height; ++y) {
        for (int x = 0; x < _width; ++x) {
            Node& node = _nodes[static_cast<std::size_t>(y) * _width + x];
            node.x = x;
            node.y = y;
        }
    }
    // A node has at most one heap entry, as a better route updates it in place, so the heap cannot
    // outgrow this reserve.
    _heap.reserve(_nodes.size());
    const std::size_t rowMasks = static_cast<std::size_t>(_height) * grid.RowWords();
    const std::size_t columnMasks = static_cast<std::size_t>(_width) * grid.ColumnWords();
    _forcedRight.resize(rowMasks);
    _forcedLeft.resize(rowMasks);
    _forcedUp.resize(columnMasks);
    _forcedDown.resize(columnMasks);
    _goalRows.assign(rowMasks, 0);
    _goalColumns.assign(columnMasks, 0);
    _goals.reserve(16);
    // Square roots of every squared distance on a small grid: the heuristic is taken for every node
    // considered, and a root costs more than the rest of that work.
    const long long maxSquared = static_cast<long long>(_width - 1) * (_width - 1) +
                                 static_cast<long long>(_height - 1) * (_height - 1);
    if (maxSquared < MaxRootTable) {
        _roots.resize(static_cast<std::size_t>(maxSquared) + 1);
        for (std::size_t i = 0; i < _roots.size(); ++i) {
            _roots[i] = std::sqrt(static_cast<double>(i));
        }
    }
}

// Compares squared distances so that one root is enough: ends at offsets (3, 4) and (6, 0) give 25
// and 36, hence 5. Needs at least one open goal. Euclidean distance never exceeds the octile step
// cost, so a popped node already has its final g.
double JumpPointSearch::Heuristic(int x, int y) const
{
    // The nearest end still to reach: a minimum of consistent estimates is itself consistent.
    long long best = std::numeric_limits<long long>::max();
    for (const Goal& goal : _goals) {
        if (goal.open) {
            const long long dx = goal.point.x - x;
            const long long dy = goal.point.y - y;
            best = std::min(best, dx * dx + dy * dy);
        }
    }
    return best < static_cast<long long>(_roots.size()) ? _roots[best] : std::sqrt(static_cast<double>(best));
}

void JumpPointSearch::Reset(GridPoint start, GridPoint end)
{
    // Every search starts from cleared node state (BeginSearch), so aiming is all there is to do here.
    _start = start;
    _end = end;
}

void JumpPointSearch::BeginSearch()
{
    _heap.clear();
    _expanded = 0;
    // Raising the generation makes all nodes stale at once. When the counter wraps to 0 the nodes
    // are really cleared, otherwise a mark from a far earlier search could pass for a current one.
    if (++_generation == 0) {
        for (Node& node : _nodes) {
            node.generation = 0;
        }
        _generation = 1;
    }
}

std::vector<GridPoint> JumpPointSearch::FindPath()
{
    std::vector<GridPoint> path;
    FindPath(path);
    return path;
}

bool JumpPointSearch::FindPath(std::vector<GridPoint>& path)
{
    std::vector<GridPoint>* const out[] = {&path};
    return Run(_start, std::span<const GridPoint>(&_end, 1), out) == 1;
}

int JumpPointSearch::FindPaths(GridPoint start, std::span<const GridPoint> ends,
                               std::span<std::vector<GridPoint>* const> paths)
{
    _start = start;
    _end = ends.empty() ? start : ends.front();
    return Run(start, ends, paths);
}

int JumpPointSearch::Run(GridPoint start, std::span<const GridPoint> ends,
                         std::span<std::vector<GridPoint>* const> paths)
{
    BeginSearch();
    _goals.clear();
    _openGoals = 0;
    int found = 0;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        paths[i]->clear();
        // An end rejected here keeps an empty path. This test comes before the equality test, so a
        // blocked start given as its own end is not counted as found.
        if (!_grid.Contains(start) || !Walkable(ends[i].x, ends[i].y)) {
            continue;
        }
        if (ends[i] == start) {
            paths[i]->push_back(start);
            ++found;
            continue;
        }
        _goals.push_back({ends[i], paths[i], true});
        ++_openGoals;
    }
    if (_openGoals == 0) {
        return found;
    }
    RefreshForcedMasks();
    for (const Goal& goal : _goals) {
        MarkGoal(goal.point, true);
    }

    const int startIndex = start.y * _width + start.x;
    Node& first = Touch(startIndex);
    first.g = 0;
    first.f = Heuristic(start.x, start.y);
    Push(startIndex);
    while (!_heap.empty() && _openGoals > 0) {
        const int current = Pop();
        ++_expanded;
        const Node& node = _nodes[current];
        // An end is settled when popped, not when first queued, since a cheaper route may turn up
        // until then. It is still expanded while other ends remain, as their paths may run through
        // it.
        if (IsGoal(node.x, node.y)) {
            Reached(current);
            if (_openGoals == 0) {
                break;
            }
        }
        Expand(current);
    }

    // Takes the marks out again, reached or not; a leftover bit would stop rays in later searches.
    for (const Goal& goal : _goals) {
        MarkGoal(goal.point, false);
        found += goal.open ? 0 : 1;
    }
    return found;
}

// Follows parents back to the start, whose parent is -1, and reverses the result. The loop goes on
// after a match, so an end listed twice gets both its paths filled.
void JumpPointSearch::Reached(int index)
{
    const Node& node = _nodes[index];
    bool newlyReached = false;
    for (Goal& goal : _goals) {
        if (!goal.open || goal.point.x != node.x || goal.point.y != node.y) {
            continue;
        }
        for (int i = index; i >= 0; i = _nodes[i].parent) {
            goal.path->push_back({_nodes[i].x, _nodes[i].y});
        }
        std::reverse(goal.path->begin(), goal.path->end());
        goal.open = false;
        --_openGoals;
        newlyReached = true;
    }
    if (newlyReached && _openGoals > 0) {
        Rekey();
    }
}

// With an end gone, the nearest remaining one may be further away, leaving stored f values too low
// and wrongly ordered. Sifting down from the last parent to the root restores the heap in linear
// time; with 5 entries it starts at position 1.
void JumpPointSearch::Rekey()
{
    // The heuristic now aims at the remaining ends; every open estimate is renewed and the heap rebuilt.
    for (HeapEntry& entry : _heap) {
        Node& node = _nodes[entry.index];
        node.f = node.g + Heuristic(node.x, node.y);
        entry.f = node.f;
    }
    for (int position = static_cast<int>(_heap.size()) / 2 - 1; position >= 0; --position) {
        SiftDown(position);
    }
}

// Sets the end in both layouts, as horizontal rays read rows and vertical ones columns: (70, 3) is
// bit 6 of word 1 in its row and bit 3 of word 0 in its column.
void JumpPointSearch::MarkGoal(GridPoint p, bool on)
{
    const std::uint64_t rowBit = std::uint64_t{1} << (p.x & 63);
    const std::uint64_t columnBit = std::uint64_t{1} << (p.y & 63);
    std::uint64_t& row = _goalRows[static_cast<std::size_t>(p.y) * _grid.RowWords() + (p.x >> 6)];
    std::uint64_t& column = _goalColumns[static_cast<std::size_t>(p.x) * _grid.ColumnWords() + (p.y >> 6)];
    if (on) {
        row |= rowBit;
        column |= columnBit;
    } else {
        row &= ~rowBit;
        column &= ~columnBit;
    }
}

bool JumpPointSearch::IsGoal(int x, int y) const
{
    return ((_goalRows[static_cast<std::size_t>(y) * _grid.RowWords() + (x >> 6)] >> (x & 63)) & 1U) != 0;
}

// Resets a node the first time a search meets it. The infinite g lets a first route win in
// Consider; f stays stale and has to be written before Push.
JumpPointSearch::Node& JumpPointSearch::Touch(int index)
{
    Node& node = _nodes[index];
    if (node.generation != _generation) {
        node.generation = _generation;
        node.parent = -1;
        node.heapIndex = NotInHeap;
        node.g = std::numeric_limits<double>::infinity();
    }
    return node;
}

void JumpPointSearch::Expand(int index)
{
    const int x = _nodes[index].x;
    const int y = _nodes[index].y;
    const int parent = _nodes[index].parent;

    auto straight = [&](int dx, int dy) {
        if (dy == 0) {
            const int jx = dx > 0 ? ScanRight(x + 1, y) : ScanLeft(x - 1, y);
            if (jx >= 0) {
                Consider(index, jx, y);
            }
        } else {
            const int jy = dy > 0 ? ScanUp(x, y + 1) : ScanDown(x, y - 1);
            if (jy >= 0) {
                Consider(index, x, jy);
            }
        }
    };
    auto diagonal = [&](int dx, int dy) {
        GridPoint j;
        if (JumpDiagonal(x, y, dx, dy, j)) {
            Consider(index, j.x, j.y);
        }
    };

    if (parent < 0) {
        straight(1, 0);
        straight(-1, 0);
        straight(0, 1);
        straight(0, -1);
        diagonal(1, 1);
        diagonal(1, -1);
        diagonal(-1, 1);
        diagonal(-1, -1);
        return;
    }
    // A jump point can lie many cells from its parent, so only the sign of the offset gives the
    // direction of travel.
    const int dx = Sign(x - _nodes[parent].x);
    const int dy = Sign(y - _nodes[parent].y);
    // Both straight parts are tried besides the diagonal, because JumpDiagonal stops where one of
    // those straight rays has a hit.
    if (dx != 0 && dy != 0) {
        straight(dx, 0);
        straight(0, dy);
        diagonal(dx, dy);
    } else if (dx != 0) {
        straight(dx, 0);
        for (int s : {1, -1}) {
            // Travelling right to (5, 2) with (5, 3) open and (4, 3) blocked, the turns up and
            // up-right become possible only here, since (4, 2) could not step diagonally past the
            // blocked cell. The forced masks encode the same test, so the two must agree.
            if (Walkable(x, y + s) && !Walkable(x - dx, y + s)) {
                straight(0, s);
                diagonal(dx, s);
            }
        }
    } else {
        straight(0, dy);
        for (int s : {1, -1}) {
            if (Walkable(x + s, y) && !Walkable(x + s, y - dy)) {
                straight(s, 0);
                diagonal(s, dy);
            }
        }
    }
}

void JumpPointSearch::Consider(int from, int x, int y)
{
    const int index = y * _width + x;
    Node& node = Touch(index);
    if (node.heapIndex == Closed) {
        return;
    }
    const Node& origin = _nodes[from];
    const double g = origin.g + OctileDistance(x - origin.x, y - origin.y);
    if (!(g < node.g)) {
        return;
    }
    node.g = g;
    node.parent = from;
    node.f = g + Heuristic(x, y);
    if (node.heapIndex == NotInHeap) {
        Push(index);
    } else {
        Update(index);
    }
}

// Each cell on the diagonal sends out a horizontal and a vertical ray; a hit on either makes it
// the jump point where a path may turn. `jumpPoint` is written only when true is returned.
bool JumpPointSearch::JumpDiagonal(int x, int y, int dx, int dy, GridPoint& jumpPoint) const
{
    for (;;) {
        const int nx = x + dx;
        const int ny = y + dy;
        if (!Walkable(nx, y) || !Walkable(x, ny) || !Walkable(nx, ny)) {
            return false;
        }
        x = nx;
        y = ny;
        if (IsGoal(x, y) || (dx > 0 ? ScanRight(x + 1, y) : ScanLeft(x - 1, y)) >= 0 ||
            (dy > 0 ? ScanUp(x, y + 1) : ScanDown(x, y - 1)) >= 0) {
            jumpPoint = {x, y};
            return true;
        }
    }
}

// Callers pass the cell after the ray's origin, which may lie one past the edge, hence the range
// check before any word is read.
int JumpPointSearch::ScanRight(int x, int y) const
{
    if (x >= _width) {
        return -1;
    }
    const int words = _grid.RowWords();
    const std::size_t at = static_cast<std::size_t>(y) * words;
    return ScanTowardsHigher(_grid.Row(y), _forcedRight.data() + at, _goalRows.data() + at, words, x);
}

int JumpPointSearch::ScanLeft(int x, int y) const
{
    if (x < 0) {
        return -1;
    }
    const std::size_t at = static_cast<std::size_t>(y) * _grid.RowWords();
    return ScanTowardsLower(_grid.Row(y), _forcedLeft.data() + at, _goalRows.data() + at, x);
}

int JumpPointSearch::ScanUp(int x, int y) const
{
    if (y >= _height) {
        return -1;
    }
    const int words = _grid.ColumnWords();
    const std::size_t at = static_cast<std::size_t>(x) * words;
    return ScanTowardsHigher(_grid.Column(x), _forcedUp.data() + at, _goalColumns.data() + at, words, y);
}

int JumpPointSearch::ScanDown(int x, int y) const
{
    if (y < 0) {
        return -1;
    }
    const std::size_t at = static_cast<std::size_t>(x) * _grid.ColumnWords();
    return ScanTowardsLower(_grid.Column(x), _forcedDown.data() + at, _goalColumns.data() + at, y);
}

void JumpPointSearch::RefreshForcedMasks()
{
    if (_masksVersion == _grid.Version() && !_forcedRight.empty()) {
        return;
    }
    _masksVersion = _grid.Version();
    const int rowWords = _grid.RowWords();
    for (int y = 0; y < _height; ++y) {
        // Rows -1 and _height are asked for as well, and further down columns -1 and _width, so
        // the grid must supply readable words for them.
        const std::uint64_t* above = _grid.Row(y + 1);
        const std::uint64_t* below = _grid.Row(y - 1);
        for (int w = 0; w < rowWords; ++w) {
            const std::size_t i = static_cast<std::size_t>(y) * rowWords + w;
            _forcedRight[i] = ForcedTowardsHigher(above, w) | ForcedTowardsHigher(below, w);
            _forcedLeft[i] = ForcedTowardsLower(above, w, rowWords) | ForcedTowardsLower(below, w, rowWords);
        }
    }
    const int columnWords = _grid.ColumnWords();
    for (int x = 0; x < _width; ++x) {
        const std::uint64_t* right = _grid.Column(x + 1);
        const std::uint64_t* left = _grid.Column(x - 1);
        for (int w = 0; w < columnWords; ++w) {
            const std::size_t i = static_cast<std::size_t>(x) * columnWords + w;
            _forcedUp[i] = ForcedTowardsHigher(right, w) | ForcedTowardsHigher(left, w);
            _forcedDown[i] = ForcedTowardsLower(right, w, columnWords) | ForcedTowardsLower(left, w, columnWords);
        }
    }
}

bool JumpPointSearch::Before(const HeapEntry& a, const HeapEntry& b)
{
    // Among equal estimates the entry further along goes first: it is the one nearer the end.
    return a.f < b.f || (a.f == b.f && a.g > b.g);
}

// Copies f and g into the entry so that comparisons stay inside the heap array; both must be set
// on the node beforehand.
void JumpPointSearch::Push(int index)
{
    const Node& node = _nodes[index];
    _heap.push_back({node.f, node.g, index});
    SiftUp(static_cast<int>(_heap.size()) - 1);
}

void JumpPointSearch::Update(int index)
{
    const Node& node = _nodes[index];
    HeapEntry& entry = _heap[node.heapIndex];
    entry.f = node.f;
    entry.g = node.g;
    // For an unchanged heuristic a smaller g also lowers f, so the entry can only move towards the
    // root.
    SiftUp(node.heapIndex);
}

// Needs a non-empty heap. The last entry fills the root and sinks to its place; Closed then keeps
// Consider from reopening the node.
int JumpPointSearch::Pop()
{
    const int top = _heap.front().index;
    const HeapEntry last = _heap.back();
    _heap.pop_back();
    if (!_heap.empty()) {
        _heap.front() = last;
        SiftDown(0);
    }
    _nodes[top].heapIndex = Closed;
    return top;
}

// Shifts parents down into the gap and writes the item once at the end. Each moved entry has its
// node's heapIndex renewed, which Update needs to find it.
void JumpPointSearch::SiftUp(int position)
{
    const HeapEntry item = _heap[position];
    while (position > 0) {
        const int parentPosition = (position - 1) / 2;
        if (!Before(item, _heap[parentPosition])) {
            break;
        }
        _heap[position] = _heap[parentPosition];
        _nodes[_heap[position].index].heapIndex = position;
        position = parentPosition;
    }
    _heap[position] = item;
    _nodes[item.index].heapIndex = position;
}

void JumpPointSearch::SiftDown(int position)
{
    const int count = static_cast<int>(_heap.size());
    const HeapEntry item = _heap[position];
    for (;;) {
        int child = 2 * position + 1;
        if (child >= count) {
            break;
        }
        // The better of the two children has to move up, or it would end up under its sibling;
        // position 2 has children 5 and 6.
        if (child + 1 < count && Before(_heap[child + 1], _heap[child])) {
            ++child;
        }
        if (!Before(_heap[child], item)) {
            break;
        }
        _heap[position] = _heap[child];
        _nodes[_heap[position].index].heapIndex = position;
        position = child;
    }
    _heap[position] = item;
    _nodes[item.index].heapIndex = position;
}

double PathLength(const std::vector<GridPoint>& path)
{
    double length = 0;
    for (std::size_t i = 1; i < path.size(); ++i) {
        // Octile distance is exact because jump points are joined by straight or 45-degree runs:
        // (0, 0), (3, 3), (3, 5) gives 3 * sqrt 2 + 2, about 6.24. Fewer than two points give 0.
        length += OctileDistance(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
    }
    return length;
}

} // namespace Engine::Pathfinding
