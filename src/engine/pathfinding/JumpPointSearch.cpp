#include "engine/pathfinding/JumpPointSearch.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Engine::Pathfinding {

namespace {

constexpr double Sqrt2 = 1.41421356237309504880;
constexpr int NotInHeap = -1;
constexpr int Closed = -2;
constexpr std::uint64_t AllBits = ~std::uint64_t{0};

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
std::uint64_t ForcedTowardsHigher(std::uint64_t side, std::uint64_t sideBelow)
{
    return side & ~((side << 1) | (sideBelow >> 63));
}

std::uint64_t ForcedTowardsLower(std::uint64_t side, std::uint64_t sideAbove)
{
    return side & ~((side >> 1) | (sideAbove << 63));
}

// Scans one bit line (a row, or a column) from index `from` towards higher indexes. `line` is the line of the
// ray, `sideA` and `sideB` the two lines beside it, `goal` the goal's index on this line or -1.
// Returns the index where the ray stops at a jump point, or -1 when it runs into a blocked cell first.
int ScanTowardsHigher(const std::uint64_t* line, const std::uint64_t* sideA, const std::uint64_t* sideB, int words,
                      int from, int goal)
{
    std::uint64_t mask = AllBits << (from & 63);
    for (int w = from >> 6; w < words; ++w) {
        const std::uint64_t prevA = w > 0 ? sideA[w - 1] : 0;
        const std::uint64_t prevB = w > 0 ? sideB[w - 1] : 0;
        std::uint64_t stop = ~line[w] | ForcedTowardsHigher(sideA[w], prevA) | ForcedTowardsHigher(sideB[w], prevB);
        if (goal >= 0 && (goal >> 6) == w) {
            stop |= std::uint64_t{1} << (goal & 63);
        }
        stop &= mask;
        if (stop != 0) {
            const int bit = std::countr_zero(stop);
            return ((line[w] >> bit) & 1U) != 0 ? w * 64 + bit : -1;
        }
        mask = AllBits;
    }
    return -1;
}

int ScanTowardsLower(const std::uint64_t* line, const std::uint64_t* sideA, const std::uint64_t* sideB, int words,
                     int from, int goal)
{
    const int top = from & 63;
    std::uint64_t mask = top == 63 ? AllBits : (std::uint64_t{2} << top) - 1;
    for (int w = from >> 6; w >= 0; --w) {
        const std::uint64_t nextA = w + 1 < words ? sideA[w + 1] : 0;
        const std::uint64_t nextB = w + 1 < words ? sideB[w + 1] : 0;
        std::uint64_t stop = ~line[w] | ForcedTowardsLower(sideA[w], nextA) | ForcedTowardsLower(sideB[w], nextB);
        if (goal >= 0 && (goal >> 6) == w) {
            stop |= std::uint64_t{1} << (goal & 63);
        }
        stop &= mask;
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
    _heap.reserve(_nodes.size());
}

double JumpPointSearch::Heuristic(int x, int y) const
{
    const double dx = _end.x - x;
    const double dy = _end.y - y;
    return std::sqrt(dx * dx + dy * dy);
}

void JumpPointSearch::Reset(GridPoint start, GridPoint end)
{
    _start = start;
    _end = end;
    BeginSearch();
}

void JumpPointSearch::BeginSearch()
{
    _heap.clear();
    _expanded = 0;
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
    path.clear();
    if (!_grid.Contains(_start) || !Walkable(_end.x, _end.y)) {
        return false;
    }
    if (_start == _end) {
        path.push_back(_start);
        return true;
    }
    // A second FindPath without a Reset must not see the closed nodes of the first one.
    BeginSearch();

    const int startIndex = _start.y * _width + _start.x;
    const int endIndex = _end.y * _width + _end.x;
    Node& start = Touch(startIndex);
    start.g = 0;
    start.f = Heuristic(_start.x, _start.y);
    Push(startIndex);

    while (!_heap.empty()) {
        const int current = Pop();
        ++_expanded;
        if (current == endIndex) {
            for (int i = current; i >= 0; i = _nodes[i].parent) {
                path.push_back({_nodes[i].x, _nodes[i].y});
            }
            std::reverse(path.begin(), path.end());
            return true;
        }
        Expand(current);
    }
    return false;
}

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
    const int dx = Sign(x - _nodes[parent].x);
    const int dy = Sign(y - _nodes[parent].y);
    if (dx != 0 && dy != 0) {
        straight(dx, 0);
        straight(0, dy);
        diagonal(dx, dy);
    } else if (dx != 0) {
        straight(dx, 0);
        for (int s : {1, -1}) {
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
        SiftUp(node.heapIndex);
    }
}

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
        if ((x == _end.x && y == _end.y) || (dx > 0 ? ScanRight(x + 1, y) : ScanLeft(x - 1, y)) >= 0 ||
            (dy > 0 ? ScanUp(x, y + 1) : ScanDown(x, y - 1)) >= 0) {
            jumpPoint = {x, y};
            return true;
        }
    }
}

int JumpPointSearch::ScanRight(int x, int y) const
{
    if (x >= _width) {
        return -1;
    }
    return ScanTowardsHigher(_grid.Row(y), _grid.Row(y + 1), _grid.Row(y - 1), _grid.RowWords(), x,
                             _end.y == y ? _end.x : -1);
}

int JumpPointSearch::ScanLeft(int x, int y) const
{
    if (x < 0) {
        return -1;
    }
    return ScanTowardsLower(_grid.Row(y), _grid.Row(y + 1), _grid.Row(y - 1), _grid.RowWords(), x,
                            _end.y == y ? _end.x : -1);
}

int JumpPointSearch::ScanUp(int x, int y) const
{
    if (y >= _height) {
        return -1;
    }
    return ScanTowardsHigher(_grid.Column(x), _grid.Column(x + 1), _grid.Column(x - 1), _grid.ColumnWords(), y,
                             _end.x == x ? _end.y : -1);
}

int JumpPointSearch::ScanDown(int x, int y) const
{
    if (y < 0) {
        return -1;
    }
    return ScanTowardsLower(_grid.Column(x), _grid.Column(x + 1), _grid.Column(x - 1), _grid.ColumnWords(), y,
                            _end.x == x ? _end.y : -1);
}

bool JumpPointSearch::Before(int a, int b) const
{
    const Node& na = _nodes[a];
    const Node& nb = _nodes[b];
    // Among equal estimates the node further along goes first: it is the one nearer the end.
    return na.f < nb.f || (na.f == nb.f && na.g > nb.g);
}

void JumpPointSearch::Push(int index)
{
    _nodes[index].heapIndex = static_cast<int>(_heap.size());
    _heap.push_back(index);
    SiftUp(static_cast<int>(_heap.size()) - 1);
}

int JumpPointSearch::Pop()
{
    const int top = _heap.front();
    const int last = _heap.back();
    _heap.pop_back();
    if (!_heap.empty()) {
        _heap.front() = last;
        _nodes[last].heapIndex = 0;
        SiftDown(0);
    }
    _nodes[top].heapIndex = Closed;
    return top;
}

void JumpPointSearch::SiftUp(int position)
{
    const int item = _heap[position];
    while (position > 0) {
        const int parentPosition = (position - 1) / 2;
        const int parent = _heap[parentPosition];
        if (!Before(item, parent)) {
            break;
        }
        _heap[position] = parent;
        _nodes[parent].heapIndex = position;
        position = parentPosition;
    }
    _heap[position] = item;
    _nodes[item].heapIndex = position;
}

void JumpPointSearch::SiftDown(int position)
{
    const int count = static_cast<int>(_heap.size());
    const int item = _heap[position];
    for (;;) {
        int child = 2 * position + 1;
        if (child >= count) {
            break;
        }
        if (child + 1 < count && Before(_heap[child + 1], _heap[child])) {
            ++child;
        }
        if (!Before(_heap[child], item)) {
            break;
        }
        _heap[position] = _heap[child];
        _nodes[_heap[position]].heapIndex = position;
        position = child;
    }
    _heap[position] = item;
    _nodes[item].heapIndex = position;
}

double PathLength(const std::vector<GridPoint>& path)
{
    double length = 0;
    for (std::size_t i = 1; i < path.size(); ++i) {
        length += OctileDistance(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
    }
    return length;
}

} // namespace Engine::Pathfinding
